/*
 * Turns packets into the bytes of a VICI frame and back, and implements the section tree both
 * directions share. For sending, encodeFrame calls encodePacket, whose Writer walks the tree
 * recursively into one string, and then puts the length in front. For receiving, payloadLength
 * checks the header, and decodePacket runs a Reader over the payload, rebuilding the tree through
 * the same set, setList and addSection calls that callers use. Malformed or oversized data ends in
 * a ProtocolError, so no half-built result is returned.
 */
#include "vici/vici_message.h"

namespace vici {
namespace {

enum class Element : std::uint8_t {
    SectionStart = 1,
    SectionEnd = 2,
    KeyValue = 3,
    ListStart = 4,
    ListItem = 5,
    ListEnd = 6,
};

// decodePacket compares the raw byte with this before casting, so a type added after Event must be
// named here too.
constexpr std::uint8_t kLastPacketType = std::uint8_t(PacketType::Event);

// A linear search in insertion order. The kind must match as well, so a value and a list may share
// a name without hiding each other.
template<typename Kind>
const Section::Entry *find(const std::vector<Section::Entry> &entries, std::string_view name,
                           Kind kind)
{
    for (const auto &entry : entries) {
        if (entry.kind == kind && entry.name == name)
            return &entry;
    }
    return nullptr;
}

class Writer
{
public:
    void byte(std::uint8_t b) { _out.push_back(char(b)); }
    void name(const std::string &name)
    {
        // Checked before the cast to one byte: a 256-byte name would otherwise be written with
        // length 0, and its text would be read as elements.
        if (name.size() > kMaxNameLength)
            throw ProtocolError("VICI name too long: " + std::to_string(name.size()) + " bytes");
        byte(std::uint8_t(name.size()));
        _out += name;
    }
    void value(const std::string &value)
    {
        if (value.size() > kMaxValueLength)
            throw ProtocolError("VICI value too long: " + std::to_string(value.size()) + " bytes");
        // High byte first: a 300-byte value gets the length bytes 1 and 44.
        byte(std::uint8_t(value.size() >> 8));
        byte(std::uint8_t(value.size() & 0xff));
        _out += value;
    }
    void writeSection(const Section &section)
    {
        for (const auto &entry : section.entries()) {
            switch (entry.kind) {
            case Section::Entry::Kind::Value:
                byte(std::uint8_t(Element::KeyValue));
                name(entry.name);
                value(entry.value);
                break;
            case Section::Entry::Kind::List:
                byte(std::uint8_t(Element::ListStart));
                name(entry.name);
                for (const auto &item : entry.items) {
                    byte(std::uint8_t(Element::ListItem));
                    value(item);
                }
                byte(std::uint8_t(Element::ListEnd));
                break;
            case Section::Entry::Kind::Section:
                byte(std::uint8_t(Element::SectionStart));
                name(entry.name);
                writeSection(entry.section.front());
                byte(std::uint8_t(Element::SectionEnd));
                break;
            }
            // Checked after each entry at every level, so an oversized tree stops soon after
            // crossing the limit. The count includes the packet type and name already written by
            // encodePacket.
            if (_out.size() > kMaxPayload)
                throw ProtocolError("VICI message above 512 KiB");
        }
    }
    // Moves the buffer out, so this must be the last call on a Writer.
    std::string take() { return std::move(_out); }

private:
    std::string _out;
};

class Reader
{
public:
    // Keeps only a view, so the bytes must outlive the Reader; the strings it returns are copies.
    explicit Reader(std::string_view bytes) : _bytes(bytes) { }

    bool atEnd() const { return _pos == _bytes.size(); }
    std::uint8_t byte()
    {
        need(1);
        return std::uint8_t(_bytes[_pos++]);
    }
    std::string name()
    {
        const std::size_t length = byte();
        return take(length);
    }
    std::string value()
    {
        // Read in its own statement because the operands of | have no fixed evaluation order, and
        // both bytes advance _pos.
        const std::size_t high = byte();
        const std::size_t length = (high << 8) | byte();
        return take(length);
    }

    // The message elements up to the end of the bytes, into `root`.
    void message(Section &root)
    {
        // The chain of open sections, innermost last; never deeper than kMaxDepth.
        std::vector<Section *> open {&root};
        while (!atEnd()) {
            Section &current = *open.back();
            switch (Element(byte())) {
            case Element::SectionStart: {
                // The chain includes the root, so 32 nested sections are accepted (size 32 when
                // the last one opens) and the 33rd is refused.
                if (int(open.size()) > kMaxDepth)
                    throw ProtocolError("VICI sections nested too deep");
                std::string sectionName = name();
                // The stored pointer stays valid because only the innermost section gains entries
                // while it is open.
                open.push_back(&current.addSection(std::move(sectionName)));
                break;
            }
            case Element::SectionEnd:
                // Only the root is left here, and it has no end element of its own.
                if (open.size() == 1)
                    throw ProtocolError("VICI section end without a section");
                open.pop_back();
                break;
            case Element::KeyValue: {
                // The name precedes the value in the bytes, so it is read first; as two arguments
                // of one call, their order would be unspecified.
                std::string key = name();
                current.set(std::move(key), value());
                break;
            }
            case Element::ListStart: {
                std::string listName = name();
                current.setList(std::move(listName), list());
                break;
            }
            case Element::ListItem:
                throw ProtocolError("VICI list item outside a list");
            case Element::ListEnd:
                throw ProtocolError("VICI list end outside a list");
            default:
                throw ProtocolError("unknown VICI message element");
            }
        }
        if (open.size() != 1)
            throw ProtocolError("VICI section left open");
    }

private:
    // Called after the list's name; consumes everything through ListEnd. An immediate ListEnd
    // gives an empty list, and a missing one makes byte() throw at the end of the input.
    std::vector<std::string> list()
    {
        std::vector<std::string> items;
        for (;;) {
            switch (Element(byte())) {
            case Element::ListItem:
                items.push_back(value());
                break;
            case Element::ListEnd:
                return items;
            default:
                throw ProtocolError("VICI list holds something other than items");
            }
        }
    }

    void need(std::size_t count) const
    {
        // Since _pos never passes the end, the subtraction cannot wrap, whereas adding count to
        // _pos would need its own overflow check.
        if (count > _bytes.size() - _pos)
            throw ProtocolError("VICI message cut short");
    }
    std::string take(std::size_t count)
    {
        need(count);
        std::string out(_bytes.substr(_pos, count));
        _pos += count;
        return out;
    }

    std::string_view _bytes;
    std::size_t _pos = 0;
};

} // namespace

// Appends without replacing: after setting the same name twice, value() still returns the first,
// and both are encoded.
Section &Section::set(std::string name, std::string value)
{
    Entry entry;
    entry.kind = Entry::Kind::Value;
    entry.name = std::move(name);
    entry.value = std::move(value);
    _entries.push_back(std::move(entry));
    return *this;
}

Section &Section::setList(std::string name, std::vector<std::string> items)
{
    Entry entry;
    entry.kind = Entry::Kind::List;
    entry.name = std::move(name);
    entry.items = std::move(items);
    _entries.push_back(std::move(entry));
    return *this;
}

// Returns the new child, not this section, so chained calls fill the child. The child sits in its
// entry's own vector, so the reference survives later additions to the parent.
Section &Section::addSection(std::string name)
{
    Entry entry;
    entry.kind = Entry::Kind::Section;
    entry.name = std::move(name);
    entry.section.emplace_back();
    _entries.push_back(std::move(entry));
    return _entries.back().section.front();
}

// The pointer leads into _entries, so adding another entry to this section may invalidate it.
const std::string *Section::value(std::string_view name) const
{
    const Entry *entry = find(_entries, name, Entry::Kind::Value);
    return entry ? &entry->value : nullptr;
}

const std::vector<std::string> *Section::list(std::string_view name) const
{
    const Entry *entry = find(_entries, name, Entry::Kind::List);
    return entry ? &entry->items : nullptr;
}

const Section *Section::section(std::string_view name) const
{
    const Entry *entry = find(_entries, name, Entry::Kind::Section);
    return entry ? &entry->section.front() : nullptr;
}

// A value that is present but empty is returned as empty; the fallback covers only a missing one.
std::string Section::text(std::string_view name, std::string_view fallback) const
{
    const std::string *found = value(name);
    return found ? *found : std::string(fallback);
}

// Order counts: the same entries added in a different sequence compare unequal.
bool Section::operator==(const Section &other) const
{
    return _entries == other._entries;
}

// Encoder and decoder both ask this, which keeps them agreed on whether a name follows the type
// byte. A name set on any other type is not sent.
bool isNamed(PacketType type)
{
    return type == PacketType::CmdRequest || type == PacketType::EventRegister ||
        type == PacketType::EventUnregister || type == PacketType::Event;
}

// A CmdRequest named "version" with an empty message gives 9 bytes: type 0, length 7 and the seven
// letters.
std::string encodePacket(const Packet &packet)
{
    Writer writer;
    writer.byte(std::uint8_t(packet.type));
    if (isNamed(packet.type))
        writer.name(packet.name);
    writer.writeSection(packet.message);
    std::string payload = writer.take();
    if (payload.size() > kMaxPayload)
        throw ProtocolError("VICI message above 512 KiB");
    return payload;
}

std::string encodeFrame(const Packet &packet)
{
    const std::string payload = encodePacket(packet);
    // The cast loses nothing, because encodePacket has already capped the size at kMaxPayload.
    const auto length = std::uint32_t(payload.size());
    std::string frame;
    frame.reserve(kFrameHeaderSize + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(char((length >> shift) & 0xff));
    frame += payload;
    return frame;
}

std::size_t payloadLength(std::string_view header)
{
    if (header.size() != kFrameHeaderSize)
        throw ProtocolError("VICI frame header must be 4 bytes");
    std::uint32_t length = 0;
    // The cast to unsigned matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and overwrite the higher bits. Bytes 0, 0, 1, 44 give 300.
    for (const char c : header)
        length = (length << 8) | std::uint8_t(c);
    if (length == 0)
        throw ProtocolError("empty VICI frame");
    if (length > kMaxPayload)
        throw ProtocolError("VICI frame of " + std::to_string(length) + " bytes is above 512 KiB");
    return length;
}

Packet decodePacket(std::string_view payload)
{
    if (payload.empty())
        throw ProtocolError("empty VICI packet");
    if (payload.size() > kMaxPayload)
        throw ProtocolError("VICI packet above 512 KiB");
    Reader reader(payload);
    const std::uint8_t type = reader.byte();
    if (type > kLastPacketType)
        throw ProtocolError("unknown VICI packet type " + std::to_string(type));
    Packet packet;
    packet.type = PacketType(type);
    if (isNamed(packet.type))
        packet.name = reader.name();
    // Continues right after the type and name and reads to the end, so trailing bytes must be
    // valid elements too.
    reader.message(packet.message);
    return packet;
}

// Takes bare elements with no packet type or name. Unlike decodePacket it accepts empty input,
// which gives an empty section.
Section decodeMessage(std::string_view bytes)
{
    if (bytes.size() > kMaxPayload)
        throw ProtocolError("VICI message above 512 KiB");
    Section root;
    Reader(bytes).message(root);
    return root;
}

} // namespace vici
