#pragma once

#include "helpers/leak-guard/leak_guard_service.h"

namespace leakguard {

// The kernel's nftables through libnftables: the commands go in as one batch, never a shell.
class NftFirewall : public Firewall
{
public:
    std::string run(const std::string &commands) override;
    bool hasTable() override;
};

} // namespace leakguard
