// Entry point for the answers of the update and download endpoints.

#include "fuzz/targets.h"

#include "kel_app/UpdateCheck.h"
#include "platform/Http.h"

namespace kf_fuzz
{

int update_answer (uint8_t const* data, size_t size)
{
    // As the web client hands an answer on.
    auto const body = kel_platform::Http::answer_text (data, size);
    auto const update = kel_app::Update_Answer::parse (body);
    auto const download = kel_app::Download_Answer::parse (body);
    auto const name = kel_app::Download_Answer::file_name_of (download.filename);

    // A name the check accepts never leaves the download folder.
    if (name.isNotEmpty() && (name.containsChar ('/') || name == "." || name == ".."))
        __builtin_trap();

    (void) update;
    return 0;
}

} // namespace kf_fuzz
