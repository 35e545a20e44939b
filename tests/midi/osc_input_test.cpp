// The OSC in port: every datagram is read whole and checked before it is taken as OSC; what
// fails is dropped with at most one log line a second, what reads reaches the handler as JUCE's
// messages and bundles, and packets JUCE's own sender makes all read.

#include "kel_midi/osc/OSCInput.h"
#include "kel_midi/osc/OSCProcessor.h"
#include "support/platform/MessagePump.h"
#include "support/platform/OscPeer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

using kel_midi::Osc_Fault;
using Bytes = std::vector<juce::uint8>;

// Packets written out byte by byte.
struct Packet
{
    // Every builder appends here and returns the packet itself, so calls chain in wire order.
    Bytes bytes;

    // Writes the characters, a closing zero, then zeros up to a multiple of 4: "/a" takes 4 bytes,
    // but a string of four characters takes 8, since its zero opens a new group.
    Packet& text (std::string const& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        bytes.push_back (0);

        // The padding counts the whole buffer, not just this string, so the string comes out
        // aligned only because padding runs to the packet's next 4-byte boundary.
        while (bytes.size() % 4 != 0)
            bytes.push_back (0);

        return *this;
    }

    // Adds no padding of its own. Callers spell out the zeros they want, which is how the tests
    // build packets with wrong or absent padding.
    Packet& raw (Bytes const& b)
    {
        bytes.insert (bytes.end(), b.begin(), b.end());
        return *this;
    }

    // Shifting puts the high byte first whatever the host's byte order, as OSC wants: 0x11223344
    // goes out as 11 22 33 44.
    Packet& int32 (juce::uint32 v) { return raw ({ (juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v }); }

    // "#bundle", a time tag, then each element after its size.
    static Packet bundle (std::vector<Packet> const& elements, juce::uint32 time_low = 1)
    {
        Packet p;
        // "#bundle" with its zero fills 8 bytes and the time tag's two words another 8, so a
        // bundle without elements is 16 bytes long.
        p.text ("#bundle").int32 (0).int32 (time_low);

        // The size comes from the element itself and is therefore right. Cases with a wrong size
        // start from an empty bundle and append size and element by hand.
        for (auto const& e : elements)
            p.int32 ((juce::uint32) e.bytes.size()).raw (e.bytes);

        return p;
    }

    // The tags go in as given, leading comma included, and nothing ties them to the arguments the
    // caller chains on. Tags without arguments, or arguments without tags, can thus be written.
    static Packet message (std::string const& address, std::string const& tags) { return Packet().text (address).text (tags); }
};

// Wraps a 12-byte message in depth bundles, each adding a 16-byte header and a 4-byte size. Depth
// 8 gives 172 bytes and depth 2000 gives 40012, which still fits in one UDP datagram.
Packet nested (int depth)
{
    auto p = Packet::bundle ({ Packet::message ("/in", ",i").int32 (7) });

    // Starts at 1 because the message already sits in one bundle.
    for (int d = 1; d < depth; ++d)
        p = Packet::bundle ({ p });

    return p;
}

Osc_Fault check (Packet const& p) { return kel_midi::check_osc_packet (p.bytes.data(), p.bytes.size()); }

TEST (OscPacketTest, EachPacketIsReadOrRefusedForItsFault)
{
    // The fault is the exact one expected, so a packet refused for another reason fails its row
    // too.
    struct Case { char const* what; Packet packet; Osc_Fault fault; };

    // Four bytes always follow the declared size, three of data and one of padding. A declared 5
    // is thus just past the end, while 0x7fffffff would overflow a signed 32-bit int if rounded up
    // to a multiple of 4.
    auto const blob_of_size = [] (juce::uint32 size) { return Packet::message ("/b", ",b").int32 (size).raw ({ 1, 2, 3, 0 }); };

    // Rows aim to leave one thing wrong. The unknown type 'h' gets its 8 bytes, so only the tag
    // can be refused; element size 6 fits in the 8 bytes after it, so only alignment fails;
    // 0xfffffff8 is -8, aligned but negative. Where two faults meet, the row fixes which is
    // reported: the six-byte packet also has a bad address, yet its size comes first. The row "too
    // large" comes to 4 + 4 + 4 + 65524 = 65536 bytes.
    Case const cases[] = {
        { "a message without arguments", Packet::message ("/reruzov/ping", ","), Osc_Fault::none },
        { "every type", Packet::message ("/a", ",ifsbr").int32 (1).int32 (0x3f000000).text ("x").int32 (3).raw ({ 1, 2, 3, 0 }).int32 (5),
          Osc_Fault::none },
        { "an empty blob", Packet::message ("/b", ",b").int32 (0), Osc_Fault::none },
        { "an empty bundle", Packet::bundle ({}), Osc_Fault::none },
        { "bundles 8 deep", nested (8), Osc_Fault::none },
        { "bundles 9 deep", nested (9), Osc_Fault::nesting },
        { "bundles 1000 deep", nested (1000), Osc_Fault::nesting },
        { "six bytes, an address not UTF-8", Packet().raw ({ 0x2f, 0xaf, 0x00, 0x00, 0x57, 0x2c }), Osc_Fault::size },
        { "an address not UTF-8", Packet().raw ({ 0x2f, 0xaf, 0x00, 0x00 }).text (","), Osc_Fault::address },
        { "an address outside ASCII", Packet::message ("/caf\xc3\xa9", ","), Osc_Fault::address },
        { "an address with a blank", Packet::message ("/a b", ","), Osc_Fault::address },
        { "an address with '#'", Packet::message ("/a#", ","), Osc_Fault::address },
        { "an address without '/'", Packet::message ("a", ","), Osc_Fault::content },
        { "an address ending in '/'", Packet::message ("/reruzov/", ","), Osc_Fault::address },
        { "an address with an empty part", Packet::message ("/reruzov//x", ","), Osc_Fault::address },
        { "the bare '/'", Packet::message ("/", ","), Osc_Fault::address },
        { "an address without its zero", Packet().raw ({ '/', 'a', 'b', 'c', '/', 'd', 'e', 'f' }), Osc_Fault::address },
        { "padding that is not zero", Packet().raw ({ '/', 'a', 0, 1 }).text (","), Osc_Fault::address },
        { "no type tags", Packet().text ("/a").text ("i"), Osc_Fault::type_tags },
        { "an unknown type", Packet::message ("/a", ",h").int32 (0).int32 (0), Osc_Fault::type_tags },
        { "a type without its argument", Packet::message ("/a", ",ii").int32 (1), Osc_Fault::argument },
        { "a string not UTF-8", Packet::message ("/a", ",s").raw ({ 0xc3, 0x28, 0, 0 }), Osc_Fault::argument },
        { "a blob of 0x7fffffff bytes", blob_of_size (0x7fffffff), Osc_Fault::argument },
        { "a blob of -1 bytes", blob_of_size (0xffffffff), Osc_Fault::argument },
        { "a blob past the end", blob_of_size (5), Osc_Fault::argument },
        { "bytes after the arguments", Packet::message ("/a", ",i").int32 (1).int32 (2), Osc_Fault::trailing },
        { "not a multiple of 4", Packet::message ("/a", ",").raw ({ 0 }), Osc_Fault::size },
        { "under 8 bytes", Packet().text ("/a"), Osc_Fault::size },
        { "too large", Packet::message ("/a", ",b").int32 (65524).raw (Bytes (65524, 0)), Osc_Fault::size },
        { "a bundle header misspelt", Packet().text ("#bundlx").int32 (0).int32 (0), Osc_Fault::bundle },
        { "a bundle without its time tag", Packet().text ("#bundle").int32 (0), Osc_Fault::bundle },
        { "an element size past the end", Packet::bundle ({}).int32 (64).raw (Packet::message ("/a", ",").bytes), Osc_Fault::bundle },
        { "an element size of 0x7fffffff", Packet::bundle ({}).int32 (0x7fffffff).raw (Packet::message ("/a", ",").bytes), Osc_Fault::bundle },
        { "a negative element size", Packet::bundle ({}).int32 (0xfffffff8).raw (Packet::message ("/a", ",").bytes), Osc_Fault::bundle },
        { "an element size not aligned", Packet::bundle ({}).int32 (6).raw (Packet::message ("/a", ",").bytes), Osc_Fault::bundle },
        { "an element that is neither", Packet::bundle ({ Packet().text ("xyz") }), Osc_Fault::content },
        { "a bad message inside a bundle", Packet::bundle ({ Packet::message ("/a", ",i") }), Osc_Fault::argument },
    };

    for (auto const& c : cases)
    {
        // Names the row in a failure, and as the check below is an EXPECT, the remaining rows
        // still run.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (check (c.packet), c.fault) << kel_midi::describe (check (c.packet));
    }
}

TEST (OscPacketTest, AnAddressThatReadsIsWrittenBackByteForByte)
{
    // The last address holds OSC's pattern characters, which must pass the address check that
    // refuses a blank or '#'.
    for (auto const* address : { "/a", "/reruzov/custom", "/a*/b?/[cd]/{e,f}" })
    {
        SCOPED_TRACE (address);
        auto const packet = Packet::message (address, ",");
        auto const read = kel_midi::read_osc_packet (packet.bytes.data(), packet.bytes.size());
        // An ASSERT, since the lines below dereference the optional content.
        ASSERT_EQ (read.fault, Osc_Fault::none);
        ASSERT_TRUE (read.content.has_value() && read.content->isMessage());
        EXPECT_EQ (read.content->getMessage().getAddressPattern().toString(), juce::String (address));
    }
}

TEST (OscPacketTest, WhatReadsIsHandedOnAsJucesClasses)
{
    // The two time tags differ, 0x2a outside and 9 inside, so a mix-up between the bundles would
    // show. The blob's fourth byte is padding.
    auto const packet = Packet::bundle ({ Packet::message ("/reruzov/x", ",ifsbr").int32 ((juce::uint32) -5).int32 (0x3f000000)
                                              .text ("caf\xc3\xa9").int32 (3).raw ({ 9, 8, 7, 0 }).int32 (0x11223344),
                                          Packet::bundle ({ Packet::message ("/ping", ",") }, 9) },
                                        0x2a);
    auto const read = kel_midi::read_osc_packet (packet.bytes.data(), packet.bytes.size());
    ASSERT_EQ (read.fault, Osc_Fault::none);
    ASSERT_TRUE (read.content.has_value() && read.content->isBundle());

    // A reference into read, which has to stay alive for as long as the bundle and its elements
    // are used.
    auto const& bundle = read.content->getBundle();
    EXPECT_EQ (bundle.getTimeTag().getRawTimeTag(), 0x2au);
    ASSERT_EQ (bundle.size(), 2);

    auto const& message = bundle[0].getMessage();
    EXPECT_EQ (message.getAddressPattern().toString(), "/reruzov/x");
    ASSERT_EQ (message.size(), 5);
    EXPECT_EQ (message[0].getInt32(), -5);
    // 0x3f000000 is the IEEE 754 single 0.5.
    EXPECT_EQ (message[1].getFloat32(), 0.5f);
    // fromUTF8 is needed because juce::String's plain char const* constructor expects ASCII.
    EXPECT_EQ (message[2].getString(), juce::String::fromUTF8 ("caf\xc3\xa9"));
    // Three bytes, not four: the padding must not end up in the blob.
    EXPECT_EQ (message[3].getBlob(), juce::MemoryBlock ("\x09\x08\x07", 3));
    EXPECT_EQ (message[4].getColour().toInt32(), 0x11223344u);

    auto const& inner = bundle[1].getBundle();
    EXPECT_EQ (inner.getTimeTag().getRawTimeTag(), 9u);
    EXPECT_EQ (inner[0].getMessage().getAddressPattern().toString(), "/ping");
}

// The log: the first drop at once, then at most one line a second with the count since the last
// line and the last drop's reason.
TEST (OscDropLogTest, AtMostOneLineASecond)
{
    // The log reads this variable as its clock, so the test moves time by hand and never sleeps.
    juce::int64 now = 5000;
    juce::StringArray lines;
    kel_midi::Osc_Drop_Log log ([&] { return now; }, [&] (juce::String const& line) { lines.add (line); });

    log.dropped (Osc_Fault::size, 6, "10.0.0.7");
    for (int i = 0; i < 50; ++i)
        log.dropped (Osc_Fault::nesting, 20000, "10.0.0.7");
    // 5999, that is 999 ms after the first line: still too early, so this drop is only counted.
    now += 999;
    log.dropped (Osc_Fault::address, 8, "10.0.0.8");
    EXPECT_EQ (lines.size(), 1);

    // Exactly 1000 ms after the first line, the earliest moment for a second one.
    now += 1;
    // An empty sender leaves "from ..." out of the line. The count is 50 + 1 + 1 = 52, without the
    // first drop, which had its own line.
    log.dropped (Osc_Fault::argument, 12, {});

    EXPECT_EQ (lines, juce::StringArray ({
        "OSC in: dropped 1 packet; the last, 6 bytes from 10.0.0.7, for a size under 8 bytes, too large, or not a multiple of 4",
        "OSC in: dropped 52 packets; the last, 12 bytes, for an argument that runs past its message or is not UTF-8" }));
}

// A handler that keeps what arrives, for the test thread to wait on.
class Received
{
public:
    kel_midi::OSCInput::Handler handler()
    {
        // The handler captures this, so the Received object has to outlive whatever holds the
        // handler.
        return [this] (juce::OSCBundle::Element const& e)
        {
            std::lock_guard<std::mutex> const lock (m_lock);
            // A bundle is noted by a fixed word; its time tag and elements are not kept.
            m_addresses.add (e.isMessage() ? e.getMessage().getAddressPattern().toString() : "bundle");
        };
    }

    // Returns a copy made under the lock, so the caller can search it while more packets arrive.
    juce::StringArray addresses() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_addresses;
    }

private:
    mutable std::mutex m_lock;
    juce::StringArray m_addresses;
};

// True means the socket took the whole datagram, not that it arrived; callers have to wait for the
// effect.
bool send_raw (int port, Bytes const& bytes)
{
    juce::DatagramSocket socket;
    return socket.write ("127.0.0.1", port, bytes.data(), (int) bytes.size()) == (int) bytes.size();
}

// Over the loopback interface: the packets that once crashed or stalled JUCE's receiver are
// dropped and logged, and the port goes on taking what JUCE's own sender makes.
TEST (OscInputTest, HostilePacketsAreDroppedAndTheRestGetThrough)
{
    // The handler and the log's lambda refer to these three, so they are declared before input and
    // destroyed after it.
    Received received;
    juce::StringArray lines;
    std::mutex lines_lock;
    kel_midi::OSCInput input (received.handler(), kel_midi::Osc_Drop_Log ({}, [&] (juce::String const& line) {
        std::lock_guard<std::mutex> const lock (lines_lock);
        lines.add (line);
    }));

    ASSERT_TRUE (input.connect (kf_test::free_udp_port()));
    auto const port = input.open_port();
    ASSERT_GT (port, 0);

    // The six-byte packet goes first because the first log line is checked against it below.
    ASSERT_TRUE (send_raw (port, { 0x2f, 0xaf, 0x00, 0x00, 0x57, 0x2c }));
    ASSERT_TRUE (send_raw (port, nested (2000).bytes));
    ASSERT_TRUE (send_raw (port, Packet::message ("/b", ",b").int32 (0x7fffffff).bytes));
    // These three are sent once and not repeated, as resending would spoil the exact count of 3.
    ASSERT_TRUE (kf_test::pump_until ([&] { return input.packets_dropped() == 3; }));

    {
        // The block releases the lock before the pumping below, so a later log line isn't held up.
        // At least one line is asked for, not an exact number, since that depends on how the drops
        // fall in time.
        std::lock_guard<std::mutex> const lock (lines_lock);
        ASSERT_GE (lines.size(), 1);
        EXPECT_TRUE (lines[0].startsWith ("OSC in: dropped 1 packet; the last, 6 bytes from 127.0.0.1")) << lines[0];
    }

    // Loopback UDP may drop a datagram under load: the sender sends again until it arrives.
    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    juce::OSCBundle bundle;
    bundle.addElement (juce::OSCMessage ("/reruzov/in", 0.25f, juce::String ("text"), 3));
    // Both packets go out again on every try, so either may arrive more than once; the check asks
    // only whether each has been seen.
    ASSERT_TRUE (kf_test::pump_until ([&] {
        sender.send (juce::OSCMessage ("/reruzov/ping"));
        sender.send (bundle);
        auto const got = received.addresses();
        return got.contains ("/reruzov/ping") && got.contains ("bundle");
    }));
    // Still the three from before: nothing JUCE's sender made was refused.
    EXPECT_EQ (input.packets_dropped(), 3);

    // After disconnecting, open_port gives 0, so the number saved in port is what shows that the
    // socket was released.
    input.disconnect();
    EXPECT_EQ (input.open_port(), 0);
    EXPECT_TRUE (kf_test::udp_port_is_free (port));
}

} // namespace
