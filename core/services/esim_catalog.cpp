/*
 * Holds a fixed list of data plans that stands in for the backend's catalog. The rows go through
 * one helper that fills an EsimPlan, and texts used by several rows are shared constants. The list
 * is built on the first request and then handed out by reference. fetchPlans returns a copy of it
 * when the request fails or the answer names no plan.
 */
#include "core/services/esim_catalog.h"

namespace kelvane {
namespace {

// These constants are set up during static initialisation and read by buildCatalog, so the first
// call to builtInEsimCatalog must come after that, not from another file's static initialiser.
const QString kBrazilCarrier = QStringLiteral("Vivo / Claro Brasil");
const QString kUsCarrier = QStringLiteral("T-Mobile / AT&T (IP EUA)");
const QString kEuropeCarrier = QStringLiteral("Vodafone / Orange / Telekom");
// Used by the Brazil and Europe rows; the global row spells out its own network text.
const QString kLte = QStringLiteral("5G / 4G LTE");
const QString kUltraWideband = QStringLiteral("5G Ultra Wideband");
const QString kHotspot = QStringLiteral("Hotspot liberado");
const QString kRouterHotspot = QStringLiteral("Roteador / Hotspot liberado");
const QString kBorderSwitch = QStringLiteral("Troca automática de operadora ao cruzar fronteiras");
// Shared by the 3 GB and 5 GB United States rows; the 10 GB row has its own wording, so an edit
// here does not reach it.
const QString kTravelCombo =
    QStringLiteral("Combo Viagem Blindada: IP Brasil p/ Nubank, Itaú e gov.br");

// Takes its arguments in the order of the EsimPlan fields, except that the VPN server id is left
// out. Data and days are both integers and the two prices both doubles, so swapping either pair
// still compiles: 5, 30, 59.90, 11.90 means 5 GB, 30 days, 59.90 BRL and 11.90 USD.
EsimPlan plan(const char *id, const char *countryCode, const char *region, QString countryName,
              QString flag, qint64 dataGb, qint64 days, double brl, double usd, QString network,
              QString carrier, bool popular, QStringList features)
{
    // Aggregate initialisation goes by position, so adding or reordering a field in EsimPlan means
    // changing this list too. The fixed "1" is recommendedVpnServerId, the same value
    // EsimPlan::fromJson uses as its default.
    return {QString::fromUtf8(id),
            QString::fromUtf8(countryCode),
            QString::fromUtf8(region),
            std::move(countryName),
            std::move(flag),
            dataGb,
            days,
            brl,
            usd,
            std::move(network),
            std::move(carrier),
            QStringLiteral("1"),
            popular,
            std::move(features)};
}

// Rows are grouped by region, with data size rising inside a group, and their order is the display
// order. The id repeats the row's numbers ("esim_br_3gb_15d" is 3 GB for 15 days) and is sent as
// "planId" on purchase, so keep the two in step. The region must match one of the store's filter
// texts exactly, or the plan falls outside its filter.
QList<EsimPlan> buildCatalog()
{
    const QString br = QStringLiteral("🇧🇷");
    const QString us = QStringLiteral("🇺🇸");
    const QString eu = QStringLiteral("🇪🇺");
    // The text after the region lands in countryName but is a full title, with the data size and
    // often the days in it. It is not derived from the numbers, so a changed size or duration has
    // to be edited in both places.
    return {
        plan("esim_br_1gb_7d", "BR", "Brasil", QStringLiteral("Brasil 5G (1 GB • 7 Dias)"), br, 1,
             7, 19.90, 3.90, kLte, kBrazilCarrier, false,
             {QStringLiteral("Ativação instantânea 1-Click no iPhone e Android"),
              QStringLiteral("Cobertura 5G Nacional (Vivo / Claro)"),
              QStringLiteral("Ideal para emergência, fim de semana ou linha secundária"),
              kRouterHotspot}),
        plan("esim_br_3gb_15d", "BR", "Brasil", QStringLiteral("Brasil 5G (3 GB • 15 Dias)"), br, 3,
             15, 39.90, 7.90, kLte, kBrazilCarrier, false,
             {QStringLiteral("Ativação instantânea 1-Click sem chip físico"),
              QStringLiteral("Cobertura 5G Nacional (Vivo e Claro)"), kRouterHotspot,
              QStringLiteral("Ideal para linha secundária ou contingência")}),
        plan("esim_br_5gb_30d", "BR", "Brasil", QStringLiteral("Brasil 5G (5 GB • 30 Dias)"), br, 5,
             30, 59.90, 11.90, kLte, kBrazilCarrier, true,
             {QStringLiteral("5 GB para o mês inteiro sem fidelidade"),
              QStringLiteral("Cobertura 5G Nacional (Vivo / Claro)"),
              QStringLiteral("Hotspot liberado + Blindagem Kelvane"),
              QStringLiteral("Zero burocracia: ativou, usou")}),
        plan("esim_br_10gb_30d", "BR", "Brasil",
             QStringLiteral("Brasil 5G Turbo (10 GB • 30 Dias)"), br, 10, 30, 99.90, 19.90, kLte,
             kBrazilCarrier, true,
             {QStringLiteral("10 GB de alta velocidade 5G no Brasil"),
              QStringLiteral("Sem fidelidade e 100% pré-pago"),
              QStringLiteral("Blindagem Kelvane VPN integrada"),
              QStringLiteral("Recarga rápida no mesmo eSIM")}),
        plan("esim_us_3gb_15d", "US", "EUA", QStringLiteral("Estados Unidos 5G (3 GB • 15 Dias)"),
             us, 3, 15, 29.90, 5.90, kUltraWideband, kUsCarrier, false,
             {QStringLiteral("Internet 5G pronta assim que pousar nos EUA"), kTravelCombo,
              QStringLiteral("Rede 5G T-Mobile e AT&T com IP Americano"), kHotspot}),
        plan("esim_us_5gb_30d", "US", "EUA", QStringLiteral("Estados Unidos 5G (5 GB • 30 Dias)"),
             us, 5, 30, 49.90, 9.90, kUltraWideband, kUsCarrier, true,
             {QStringLiteral("Conectado assim que o avião pousar nos EUA"), kTravelCombo,
              QStringLiteral("Rede 5G T-Mobile e AT&T"), kHotspot}),
        plan("esim_us_10gb_30d", "US", "EUA",
             QStringLiteral("Estados Unidos 5G Pro (10 GB • 30 Dias)"), us, 10, 30, 79.90, 15.90,
             kUltraWideband, kUsCarrier, true,
             {QStringLiteral("10 GB 5G para viagem completa nos EUA"),
              QStringLiteral("Acesso sem bloqueio a bancos brasileiros com a VPN SP"),
              QStringLiteral("Até 80% mais econômico que roaming tradicional"),
              QStringLiteral("Suporte técnico 24h em Português")}),
        plan("esim_eu_5gb_30d", "EU", "Europa", QStringLiteral("Europa Unificada 35 Países (5 GB)"),
             eu, 5, 30, 44.90, 8.90, kLte, kEuropeCarrier, false,
             {QStringLiteral("Portugal, Espanha, França, Itália, Reino Unido +30 países"),
              kBorderSwitch, QStringLiteral("Acesso seguro a bancos do Brasil sem bloqueio")}),
        plan("esim_eu_10gb_30d", "EU", "Europa",
             QStringLiteral("Europa Unificada 35 Países (10 GB)"), eu, 10, 30, 79.90, 15.90, kLte,
             kEuropeCarrier, true,
             {QStringLiteral("10 GB em 35 países europeus com um único eSIM"), kBorderSwitch,
              QStringLiteral("Proteção Anti-Phishing em Wi-Fi de aeroportos e hotéis"),
              QStringLiteral("Instalação 1-Click no iPhone e Android")}),
        plan("esim_global_5gb_30d", "GLOBAL", "Global",
             QStringLiteral("Passe Global 120+ Países (5 GB)"), QStringLiteral("🌍"), 5, 30, 159.90,
             31.90, QStringLiteral("5G / 4G Global"), QStringLiteral("Tier-1 Global Roaming"),
             false,
             {QStringLiteral("Cobertura em mais de 120 países em 5 continentes"),
              QStringLiteral("Ideal para roteiros multi-países e conexões longas"),
              QStringLiteral("Proteção DNS Shield + VPN inclusa")}),
    };
}

} // namespace

const QList<EsimPlan> &builtInEsimCatalog()
{
    // A function-local static is initialised once even when threads race for the first call, and
    // the reference stays valid until static destruction at exit.
    static const QList<EsimPlan> catalog = buildCatalog();
    return catalog;
}

} // namespace kelvane
