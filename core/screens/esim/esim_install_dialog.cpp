#include "core/screens/esim/esim_install_dialog.h"

#include "core/screens/esim/code_label.h"
#include "core/screens/esim/esim_button.h"
#include "engine/ui/card.h"
#include "engine/ui/icons.h"
#include "engine/ui/modal.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
namespace text = engine::ui::text;

namespace {
constexpr int kSpacing = 14;
constexpr int kCheckSize = 28;
constexpr int kBoxPadding = 12;
constexpr int kBoxRadius = 10;
constexpr int kCodeLineGap = 6;
constexpr engine::ui::TextStyle kCodeStyle {12, QFont::Medium, palette::kLightBlue};

QWidget *codeBox(const ActiveEsimProfile &profile)
{
    auto *box = new engine::ui::Card;
    box->setObjectName(QStringLiteral("activationCodeBox"));
    box->setBackground(palette::kBackground);
    box->setRadius(kBoxRadius);
    auto *iccid = new CodeLabel(QStringLiteral("ICCID: ") + profile.iccid);
    iccid->setObjectName(QStringLiteral("dialogIccid"));
    engine::ui::setTextStyle(iccid, kCodeStyle);
    auto *code = new CodeLabel(QStringLiteral("Código LPA: ") + profile.lpaString);
    code->setObjectName(QStringLiteral("dialogLpa"));
    engine::ui::setTextStyle(code, kCodeStyle);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);
    column->setSpacing(kCodeLineGap);
    column->addWidget(iccid);
    column->addWidget(code);
    return box;
}
} // namespace

engine::ui::Modal *showInstallSuccessDialog(QWidget *anchor, const ActiveEsimProfile &profile,
                                            std::function<void()> onInstall)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("installSuccessDialog"));
    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(
        new engine::ui::IconLabel(QStringLiteral("check_circle"), palette::kGreen, kCheckSize));
    auto *titleText = engine::ui::makeLabel(QStringLiteral("eSIM 5G Emitido!"), text::kTitle);
    titleText->setObjectName(QStringLiteral("dialogTitle"));
    title->addWidget(titleText, 1);

    auto *message = engine::ui::makeLabel(QStringLiteral("Seu plano ") + profile.countryName +
                                              QStringLiteral(" (") + profile.totalGbFormatted() +
                                              QStringLiteral(") está pronto para instalação."),
                                          text::kSecondary);
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setWordWrap(true);

    auto *later = new QPushButton(QStringLiteral("Depois"));
    later->setObjectName(QStringLiteral("laterButton"));
    later->setFlat(true);
    QPushButton *install =
        makeEsimButton(QStringLiteral("Instalar 1-Click"), QStringLiteral("bolt"),
                       QStringLiteral("dialogInstallButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(install);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addLayout(title);
    column->addWidget(message);
    column->addWidget(codeBox(profile));
    column->addLayout(buttons);

    engine::ui::Modal *modal = engine::ui::Modal::showDialog(anchor, content);
    QObject::connect(later, &QPushButton::clicked, modal, [modal] { modal->close(); });
    QObject::connect(install, &QPushButton::clicked, modal, [modal, onInstall] {
        modal->close(engine::ui::Modal::Accepted);
        if (onInstall)
            onInstall();
    });
    install->setFocus();
    return modal;
}

} // namespace kelvane
