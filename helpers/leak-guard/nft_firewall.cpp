/*
 * Runs nft command batches inside the process and hands back the error text, empty on success.
 * Each run() makes and frees its own context, so no buffered output carries over to the next.
 */
#include "helpers/leak-guard/nft_firewall.h"

#include <memory>
#include <nftables/libnftables.h>

namespace leakguard {
namespace {

struct ContextFree
{
    void operator()(nft_ctx *context) const { nft_ctx_free(context); }
};

} // namespace

std::string NftFirewall::run(const std::string &commands)
{
    const std::unique_ptr<nft_ctx, ContextFree> context(nft_ctx_new(NFT_CTX_DEFAULT));
    if (!context)
        return "nftables is not available";
    // Kept in memory: nothing of ours is printed to the bus's log.
    nft_ctx_buffer_output(context.get());
    nft_ctx_buffer_error(context.get());
    if (nft_run_cmd_from_buffer(context.get(), commands.c_str()) == 0)
        return {};
    // The text belongs to the context, so it is copied before the context is freed on return.
    const char *error = nft_ctx_get_error_buffer(context.get());
    return error && *error ? std::string(error) : std::string("nftables refused the rules");
}

bool NftFirewall::hasTable()
{
    return run(listText()).empty();
}

} // namespace leakguard
