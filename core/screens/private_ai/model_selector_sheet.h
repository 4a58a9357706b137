#pragma once

#include "core/services/ai_models.h"
#include "engine/ui/card.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace kelvane {

// One model in the selector: its symbol on a tinted circle, the name and badge, a one-line
// description, "Gratuito" for the free model and a check on the selected one, which is also
// outlined in the model's colour on a lighter background.
class ModelRow : public engine::ui::Card
{
    Q_OBJECT
public:
    ModelRow(const AiModel &model, bool isSelected, QWidget *parent = nullptr);

    const AiModel &model() const { return _model; }
    bool isSelected() const { return _isSelected; }

private:
    AiModel _model;
    bool _isSelected;
};

// The content of the model selector's bottom sheet: title, subtitle and one row per model in
// the list's order, scrolling when the window is too short for all of them.
class ModelSelectorSheet : public QWidget
{
    Q_OBJECT
public:
    using PickCallback = std::function<void(const AiModel &)>;

    ModelSelectorSheet(const QList<AiModel> &models, const QString &selectedId, PickCallback onPick,
                       QWidget *parent = nullptr);

    QList<ModelRow *> rows() const;

    // Opens the sheet above the window of `anchor`. A tap on a row hands its model to `onPick`
    // and closes the sheet.
    static ModelSelectorSheet *open(QWidget *anchor, const QList<AiModel> &models,
                                    const QString &selectedId, PickCallback onPick);

private:
    QWidget *_list;
    PickCallback _onPick;
};

} // namespace kelvane
