/*
 * Answers breach lookups from a small fixed table of sample identities and supplies the advice
 * texts that go with the answers. An identifier is first brought to one canonical form, and that
 * form is the key into the table.
 */
#include "backend/data/breach_samples.h"

#include <QHash>
#include <QRegularExpression>

namespace devbackend {

namespace {
// E-mails compare in lower case; a CPF by its digits alone, so "123.456.789-09" and
// "12345678909" are the same person.
QString normalized(const QString &identifier)
{
    const QString trimmed = identifier.trimmed().toLower();
    // E-mails leave here first, so their dots and hyphens are kept.
    if (trimmed.contains(QLatin1Char('@')))
        return trimmed;
    // Only text made up wholly of digits, dots, hyphens and spaces counts as a CPF. Without this
    // test "user123" would shrink to "123".
    static const QRegularExpression cpfForm(QStringLiteral("^[0-9.\\-\\s]+$"));
    if (!cpfForm.match(trimmed).hasMatch())
        return trimmed;
    QString digits = trimmed;
    digits.remove(QRegularExpression(QStringLiteral("\\D")));
    return digits;
}

const QHash<QString, QList<BreachExposure>> &samples()
{
    // Keys must be written in normalized form, lower-case e-mails and bare digits; a key such as
    // "123.456.789-09" could never be found.
    static const QHash<QString, QList<BreachExposure>> table {
        {QStringLiteral("maria.silva@example.com"),
         {{QStringLiteral("Vazamento Varejo Online"),
           QStringLiteral("2021-01-19"),
           {QStringLiteral("E-mail"), QStringLiteral("Senha"), QStringLiteral("Telefone")}},
          {QStringLiteral("Rede Social Fotos"),
           QStringLiteral("2019-06-03"),
           {QStringLiteral("E-mail"), QStringLiteral("Nome")}},
          {QStringLiteral("Fórum de Jogos"),
           QStringLiteral("2016-11-27"),
           {QStringLiteral("E-mail"), QStringLiteral("Senha")}}}},
        {QStringLiteral("john.doe@example.org"),
         {{QStringLiteral("Streaming Plus"),
           QStringLiteral("2022-08-14"),
           {QStringLiteral("E-mail"), QStringLiteral("Senha")}}}},
        {QStringLiteral("12345678909"),
         {{QStringLiteral("Megavazamento de CPFs"),
           QStringLiteral("2021-01-19"),
           {QStringLiteral("CPF"), QStringLiteral("Nome"), QStringLiteral("Data de nascimento"),
            QStringLiteral("Endereço")}},
          {QStringLiteral("Cadastro de Crédito"),
           QStringLiteral("2020-03-02"),
           {QStringLiteral("CPF"), QStringLiteral("Score de crédito")}}}},
    };
    return table;
}
} // namespace

std::optional<QList<BreachExposure>> sampleExposures(const QString &identifier)
{
    const auto it = samples().constFind(normalized(identifier));
    // No value means the identity is not in the table, which differs from a known identity with an
    // empty list.
    if (it == samples().constEnd())
        return std::nullopt;
    return *it;
}

QStringList exposureRecommendations()
{
    return {QStringLiteral("Troque imediatamente as senhas dos serviços afetados."),
            QStringLiteral("Ative a verificação em duas etapas onde for possível."),
            QStringLiteral("Desconfie de e-mails e mensagens que pedem dados pessoais.")};
}

QStringList safeRecommendations()
{
    return {QStringLiteral("Nenhuma exposição encontrada nas bases monitoradas."),
            QStringLiteral("Continue usando senhas únicas para cada serviço.")};
}

} // namespace devbackend
