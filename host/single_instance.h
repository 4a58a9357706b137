#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace host {

// One running app per user and home. The first start holds a lock file and listens on a
// user-only local socket in the runtime directory; a later start with the same home asks it,
// over that socket, to bring its window forward, and ends. A lock or socket left by a crashed
// run is taken over.
//
// The key behind both files names the user, the configuration home and the documents
// directory, so runs with separate homes (tests side by side, a development run next to the
// installed app) never meet.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Primary, // this process runs the app
        HandedOver, // another run brought its window forward; this one ends
        NoAnswer, // another run holds the lock but does not answer
        Unavailable, // no runtime directory or lock: run without the guarantee
    };

    static constexpr std::chrono::milliseconds kHandOverLimit {5000};
    static constexpr std::chrono::milliseconds kClientLimit {2000};
    static constexpr qsizetype kMaxRequestBytes = 64;

    // The key of the present user and home.
    explicit SingleInstance(QObject *parent = nullptr);
    SingleInstance(QString runtimeDirectory, QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // "kelvane-" and 16 hex digits of a digest of the user id, the configuration home and the
    // documents directory.
    static QString defaultKey();
    // The user's runtime directory ($XDG_RUNTIME_DIR), made private to the user if needed.
    static QString defaultRuntimeDirectory();

    QString socketPath() const;
    QString lockPath() const;

    // Claims the instance, or hands over to the one running. `why` explains NoAnswer and
    // Unavailable.
    Outcome claim(QString *why = nullptr);
    bool isPrimary() const { return _server != nullptr; }

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    bool listen(QString *why);
    Outcome handOver(QString *why);
    void accept();
    void serve(QLocalSocket *client);

    QString _directory;
    QString _key;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
};

// The program's use: claims the instance and says what happened. Returns the exit code when
// this process must end (another run took over, or did not answer), nothing when it runs on.
std::optional<int> claimOrHandOver(SingleInstance &instance);

} // namespace host
