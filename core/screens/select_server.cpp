#include "core/screens/select_server.h"

namespace kelvane {

bool _selectServer(QWidget *context, const VpnServer &server,
                   const ServerSelectedCallback &onServerSelected)
{
    Q_UNUSED(context); // kept so a later confirmation step can anchor on the calling screen
    if (onServerSelected)
        onServerSelected(server);
    return true;
}

} // namespace kelvane
