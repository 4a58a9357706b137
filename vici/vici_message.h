#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Messages of charon's VICI socket: a tree of sections holding key/values, lists of values and
// sub-sections, wrapped in typed packets and length-prefixed frames. Plain C++ with no toolkit
// types, so the same code serves the host, the development backend and the fuzzer.
namespace vici {

// The daemon refuses longer frames; so do we, before allocating anything.
inline constexpr std::size_t kMaxPayload = 512 * 1024;
inline constexpr std::size_t kFrameHeaderSize = 4;
// Deeper nesting than any real message carries is treated as hostile.
inline constexpr int kMaxDepth = 32;
inline constexpr std::size_t kMaxNameLength = 255; // u8 length
inline constexpr std::size_t kMaxValueLength = 65535; // u16 length

// Malformed input, or a message that cannot be encoded.
class ProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Section
{
public:
    struct Entry;

    // Builders; values are byte strings (numbers as decimal text).
    Section &set(std::string name, std::string value);
    Section &setList(std::string name, std::vector<std::string> items);
    Section &addSection(std::string name);

    // Look-ups by name; the first entry of that name and kind, or nothing.
    const std::string *value(std::string_view name) const;
    const std::vector<std::string> *list(std::string_view name) const;
    const Section *section(std::string_view name) const;
    // The value, or `fallback` when it is missing.
    std::string text(std::string_view name, std::string_view fallback = {}) const;

    const std::vector<Entry> &entries() const { return _entries; }
    bool empty() const { return _entries.empty(); }
    bool operator==(const Section &other) const;

private:
    std::vector<Entry> _entries;
};

struct Section::Entry
{
    enum class Kind { Value, List, Section };
    Kind kind = Kind::Value;
    std::string name;
    std::string value; // Kind::Value
    std::vector<std::string> items; // Kind::List
    std::vector<vici::Section> section; // Kind::Section: exactly one
    bool operator==(const Entry &) const = default;
};

enum class PacketType : std::uint8_t {
    CmdRequest = 0,
    CmdResponse = 1,
    CmdUnknown = 2,
    EventRegister = 3,
    EventUnregister = 4,
    EventConfirm = 5,
    EventUnknown = 6,
    Event = 7,
};

struct Packet
{
    PacketType type = PacketType::CmdRequest;
    std::string name; // commands and events only
    Section message;
    bool operator==(const Packet &) const = default;
};

// Whether packets of this type carry a name.
bool isNamed(PacketType type);

// The payload of one packet (type, name, message), without the frame header. Throws
// ProtocolError for names or values that do not fit their length fields, or a payload above
// kMaxPayload.
std::string encodePacket(const Packet &packet);
// The payload with its 4-byte big-endian length in front.
std::string encodeFrame(const Packet &packet);

// Reads the frame header and returns the payload length it announces. Throws ProtocolError for
// a length of zero or beyond kMaxPayload, so a caller never allocates for a hostile header.
std::size_t payloadLength(std::string_view header);

// Parses one payload. Every length is checked against the bytes at hand; sections must balance,
// lists hold only items and do not nest, nesting stops at kMaxDepth. Throws ProtocolError.
Packet decodePacket(std::string_view payload);
Section decodeMessage(std::string_view bytes);

} // namespace vici
