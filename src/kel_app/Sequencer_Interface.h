#pragma once

namespace kel_app
{

// Pattern and step sequencer hooks of the framework; this application has none,
// so the controller's get_seq() and get_pseq() are always null.
class Sequencer_Interface
{
public:
    virtual ~Sequencer_Interface() = default;
};

class PatternSequencer_Interface
{
public:
    virtual ~PatternSequencer_Interface() = default;
};

class PatternSeqUI_Interface
{
public:
    virtual ~PatternSeqUI_Interface() = default;
};

} // namespace kel_app
