/*
 * Picks one of two fixed Portuguese answers for a prompt by looking for security words in it. The
 * prompt is lowercased and searched for the keywords; one hit is enough for the diagnostic text,
 * and no hit gives the general introduction. Both texts are put together once, on first use, by
 * the paragraph helper, and each answer carries three short texts of its own and the same model
 * label.
 */
#include "core/services/private_ai_service.h"

#include <QStringList>
#include <initializer_list>

// The local answer engine: recognises device-security questions by keyword and otherwise
// introduces the assistant. Deterministic, no state, no network.
namespace kelvane {
namespace {

// Same text as the display name of the built-in model "free" in defaultModels; the two are
// separate literals, so renaming one leaves the other unchanged.
const QString kLocalModelLabel = QStringLiteral("Kelvane Free");

// Paragraphs separated by an empty line, the lines of a paragraph by a single line break.
QString paragraphs(std::initializer_list<QStringList> blocks)
{
    // Joins twice: lines inside a block first, then the blocks. {{"a", "b"}, {"c"}} gives
    // "a\nb\n\nc"; an empty block would still add its separator.
    QStringList joined;
    for (const QStringList &lines : blocks)
        joined << lines.join(QLatin1Char('\n'));
    return joined.join(QStringLiteral("\n\n"));
}

// Tested in this order; the first hit wins.
const QStringList &securityKeywords()
{
    // Entries have to be lowercase, since the prompt is lowercased before the search. Accents
    // count, so "espiao" and "espião" are separate entries. The order affects only how soon the
    // search ends, as every entry leads to the same answer.
    static const QStringList keywords {
        QStringLiteral("falso"),     QStringLiteral("segundo plano"), QStringLiteral("espiao"),
        QStringLiteral("espião"),    QStringLiteral("stalkerware"),   QStringLiteral("google"),
        QStringLiteral("restaurar"), QStringLiteral("fábrica"),       QStringLiteral("ajustes"),
        QStringLiteral("bloqueia"),  QStringLiteral("vírus"),         QStringLiteral("virus"),
        QStringLiteral("malware"),
    };
    return keywords;
}

const QString &diagnosticText()
{
    // Each inner pair of braces is one paragraph, and each QStringLiteral in it is one line of the
    // answer, even when its text is split over several source lines.
    static const QString text = paragraphs({
        {QStringLiteral("🛡️ **Diagnóstico de Segurança do Dispositivo & Android:**")},
        {QStringLiteral(
            "Se você suspeita de modificações no sistema, apps espiões rodando em segundo plano ou "
            "bloqueios em ajustes, siga este protocolo de verificação:")},
        {QStringLiteral(
             "1️⃣ **Verificação de Certificação Oficial (Google Play Protect):**"),
         QStringLiteral("• Abra a **Google Play Store** > Toque na sua foto no topo > **Play "
                        "Protect** > Toque no ícone de engrenagem."),
         QStringLiteral(
             "• Role até o final: deve constar *\"Dispositivo certificado\"*. Se constar *\"Não "
             "certificado\"*, a ROM do aparelho foi alterada por terceiros.")},
        {QStringLiteral("2️⃣ **Detecção de Apps Espiões / Administradores Ocultos:**"),
         QStringLiteral("• Acesse **Configurações do Android > Segurança > Apps do administrador "
                        "do dispositivo** (ou *Acesso especial de apps*)."),
         QStringLiteral(
             "• Desative qualquer aplicativo desconhecido que tenha permissão de administração.")},
        {QStringLiteral(
             "3️⃣ **Auditoria de Permissões de Acessibilidade (Usado por Malwares):**"),
         QStringLiteral("• Vá em **Configurações > Acessibilidade**."),
         QStringLiteral("• Verifique se há algum serviço ativado em *\"Apps instalados\"*. Cavalos "
                        "de troia bancários usam a acessibilidade para controlar toques e ajustes "
                        "em segundo plano. Desative imediatamente o que não reconhecer.")},
        {QStringLiteral("4️⃣ **Teste no Modo de Segurança (Safe Mode):**"),
         QStringLiteral("• Segure o botão Liga/Desliga, pressione e segure a opção \"Desligar\" na "
                        "tela até surgir **\"Reiniciar em Modo de Segurança\"**."),
         QStringLiteral(
             "• No Modo de Segurança, todos os apps de terceiros são congelados. Se o aparelho "
             "voltar a funcionar normalmente, o problema é um app malicioso instalado.")},
        {QStringLiteral("5️⃣ **Como a Kelvane VPN te protege:**"),
         QStringLiteral("• Ao ligar a **Kelvane VPN**, qualquer tentativa de malware ou app em "
                        "segundo plano de enviar dados para servidores externos é **criptografada "
                        "e barrada pelo DNS Shield**, neutralizando a espionagem.")},
    });
    return text;
}

const QString &generalText()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid.
    static const QString text = paragraphs({
        {QStringLiteral("Olá! Sou a **Kelvane Private AI**, sua inteligência artificial completa, "
                        "livre e 100% confidencial.")},
        {QStringLiteral("🔒 **Privacidade Total:** Todas as mensagens são deletadas automaticamente "
                        "após você fechar o chat. Nada fica salvo em registros ou servidores.")},
        {QStringLiteral("Você pode me perguntar o que quiser com total liberdade:"),
         QStringLiteral("• Criar ideias, planejar projetos ou redigir textos e e-mails"),
         QStringLiteral("• Tirar dúvidas gerais, resolver cálculos ou programar"),
         QStringLiteral("• Dicas de segurança, proteção de dados e privacidade online")},
        {QStringLiteral("Como posso te ajudar agora?")},
    });
    return text;
}

} // namespace

ChatMessage KelvanePrivateAIService::_processWithSecurityEngine(const QString &prompt)
{
    // QString::toLower handles accented capitals too ("VÍRUS" becomes "vírus").
    const QString lowered = prompt.toLower();
    for (const QString &keyword : securityKeywords()) {
        // Substring search: "antivirus" hits through "virus". "Meu celular tem VÍRUS?" is lowered
        // to "meu celular tem vírus?", passes ten entries without a hit and matches the eleventh,
        // "vírus".
        if (lowered.contains(keyword)) {
            // Filled by position: swapping the two booleans would still compile. The second one is
            // true for this answer and false for the general one.
            return {diagnosticText(), false, true,
                    QStringList {QStringLiteral("Como verificar vazamento de IP?"),
                                 QStringLiteral("O que é o DNS Shield?"),
                                 QStringLiteral("Auditar permissões de privacidade")},
                    kLocalModelLabel};
        }
    }
    // Reached only after the whole list was searched. An empty prompt would also end here, but
    // generateResponse answers that case itself.
    return {generalText(), false, false,
            QStringList {QStringLiteral("💡 Criar ideias de negócios"),
                         QStringLiteral("✍️ Escrever um texto ou e-mail"),
                         QStringLiteral("🛡️ Dicas de privacidade online")},
            kLocalModelLabel};
}

} // namespace kelvane
