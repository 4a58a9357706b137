#include "core/services/ai_models.h"

namespace kelvane {

AiModel AiModel::fromJson(const json &object)
{
    using namespace json_fields;
    AiModel model;
    model.id = readString(object, "id", QStringLiteral("free"));
    model.name = readString(object, "name", QStringLiteral("Kelvane Free"));
    model.provider = readString(object, "provider", QStringLiteral("Kelvane"));
    model.description = readString(object, "description", QString());
    model.badge = readString(object, "badge", QStringLiteral("Gratuito"));
    model.isFree = readBool(object, "isFree", false);
    model.colorHex = readString(object, "colorHex", QStringLiteral("#00d26a"));
    return model;
}

} // namespace kelvane
