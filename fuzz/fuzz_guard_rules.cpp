// The leak guard's checks of a caller's request and the rule text built from what passes.
// Input: one field per line, its first byte saying what it is: g gateway, b backend address,
// i interface, p backend port (the rest of the line in decimal).
#include "helpers/leak-guard/guard_rules.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    leakguard::BlockRequest request;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == input.npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::string rest(line.substr(1));
        switch (line.front()) {
        case 'g':
            request.gateways.push_back(rest);
            break;
        case 'b':
            request.backends.push_back(rest);
            break;
        case 'i':
            request.interfaces.push_back(rest);
            break;
        case 'p':
            request.backendPorts.push_back(std::uint16_t(std::strtoul(rest.c_str(), nullptr, 10)));
            break;
        default:
            break;
        }
    }
    const leakguard::Validation validation = leakguard::validate(request);
    if (!validation.request)
        return 0;
    // What passed is exactly what the checks accept, and the text stays one table of rules.
    for (const leakguard::Address &address : validation.request->gateways)
        require(leakguard::parseAddress(address.text) == address);
    for (const std::string &name : validation.request->interfaces)
        require(leakguard::isInterfaceName(name));
    const std::string text = leakguard::rulesetText(*validation.request);
    require(std::count(text.begin(), text.end(), '{') == std::count(text.begin(), text.end(), '}'));
    // Two per chain header, none anywhere else.
    require(std::count(text.begin(), text.end(), ';') == 6);
    return 0;
}
