#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kf_test
{

// A file size limit for this process while it lives: a write past it takes what fits and is
// refused after that (EFBIG, with SIGXFSZ ignored), as a disk that fills up mid-write does. The
// limit is per process, so tests running beside this one are not touched. The soft limit alone
// is lowered, so it can be raised back.
class Size_Limit
{
public:
    explicit Size_Limit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &m_before);
        m_signal_before = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~Size_Limit()
    {
        ::setrlimit (RLIMIT_FSIZE, &m_before);
        std::signal (SIGXFSZ, m_signal_before);
    }

    Size_Limit (Size_Limit const&) = delete;
    Size_Limit& operator= (Size_Limit const&) = delete;

private:
    rlimit m_before {};
    void (*m_signal_before) (int) = SIG_DFL;
};

} // namespace kf_test
