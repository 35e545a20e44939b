#pragma once

#include "kel_app/Storage_Interface.h"

namespace kel_app
{

// Pattern and step sequencer engines of the framework: each stores its state into, and restores
// it from, an element of the sequencer file. This application has none, so the controller's
// get_seq() and get_pseq() are always null.
class Sequencer_Interface : public Storage_Interface
{
};

class PatternSequencer_Interface : public Storage_Interface
{
};

class PatternSeqUI_Interface
{
public:
    virtual ~PatternSeqUI_Interface() = default;
};

} // namespace kel_app
