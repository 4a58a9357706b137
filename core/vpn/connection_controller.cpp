#include "core/vpn/connection_controller.h"

#include "core/app/app_config.h"
#include "core/app/app_settings.h"
#include "core/services/iso_date_time.h"
#include "core/services/json_fields.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <QCoroTask>
#include <QGuiApplication>

namespace kelvane {
namespace {

const QString kConnectionControllerTag = QStringLiteral("VPN");
const QString kServerUnavailable =
    QStringLiteral("Servidor indisponível no momento. Tente novamente.");
const QString kConnectedTo = QStringLiteral("Conectado a ");
const QString kConnectionFailed = QStringLiteral("Falha na conexão VPN.");
const QString kTimedOut = QStringLiteral("Tempo limite esgotado. Tente novamente.");
const QString kProfileError = QStringLiteral(
    "VPN profile error. Please delete the old profile in iOS Settings > VPN and retry.");
const QString kConnectionError = QStringLiteral("Erro de conexão: ");

// The user's message for a failed connection attempt, by the error's kind.
QString messageFor(const std::exception &e)
{
    const QString text = engine::describeError(e);
    if (text.contains(QLatin1String("SCPreferences")))
        return kProfileError;
    if (auto *platform = dynamic_cast<const engine::PlatformException *>(&e);
        platform && !platform->message().isEmpty())
        return platform->message();
    return kConnectionError + text;
}

// Throws the failure the host reported, if any, so that its message is what the user reads.
void throwHostFailure()
{
    if (std::optional<engine::PlatformException> failure = KelvaneVpnService::takeHostError())
        throw engine::PlatformException(std::move(*failure));
}

} // namespace

ConnectionController::ConnectionController(QObject *parent)
    : QObject(parent),
      _selectedServer(availableServers().front()),
      _nextPoll(std::make_unique<engine::time::WakeableDelay>())
{
}

ConnectionController::~ConnectionController()
{
    // dispose: the subscription and the timer end here; the tunnel is left as it is.
    if (_stageSubscription)
        std::static_pointer_cast<engine::BroadcastStream<VpnStage>::Subscription>(
            _stageSubscription)
            ->cancel();
}

void ConnectionController::start()
{
    if (_started)
        return;
    _started = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &ConnectionController::didChangeAppLifecycleState);
    }
    KelvaneShieldService::initialize();
    QPointer<ConnectionController> self(this);
    _stageSubscription = KelvaneVpnService::connectionState().listen(
        [self](const VpnStage &stage) {
            if (self)
                self->_handleStageChange(stage);
        },
        this);
    _syncCurrentVpnState();
}

bool ConnectionController::statsTimerRunning() const
{
    return _statsTimer && _statsTimer->isActive();
}

void ConnectionController::setSelectedIndex(int index)
{
    _selectedIndex = index;
    notify();
}

void ConnectionController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        _syncCurrentVpnState();
}

QCoro::Task<void> ConnectionController::_syncCurrentVpnState()
{
    if (_isConnecting)
        co_return;
    QPointer<ConnectionController> self(this);
    try {
        const VpnStage stage = co_await KelvaneVpnService::stage();
        if (!self)
            co_return;
        if (stage == VpnStage::connected) {
            const auto session = co_await KelvaneVpnService::loadActiveSessionState();
            if (!self)
                co_return;
            std::optional<VpnServer> restoredServer;
            auto restoredDuration = _connectionDuration;
            std::optional<QString> restoredAddress =
                _clientIp ? _clientIp : KelvaneVpnService::currentClientIp();
            if (session) {
                const auto serverIt = session->find("serverId");
                if (serverIt != session->end() && !serverIt->is_null()) {
                    const QString serverId = jsonToText(*serverIt);
                    for (const auto &server : availableServers()) {
                        if (server.id() == serverId) {
                            restoredServer = server;
                            break;
                        }
                    }
                }
                const auto ipIt = session->find("assignedIp");
                if ((!restoredAddress || restoredAddress->isEmpty()) && ipIt != session->end() &&
                    !ipIt->is_null()) {
                    restoredAddress = jsonToText(*ipIt);
                }
                const auto atIt = session->find("connectedAt");
                if (atIt != session->end() && atIt->is_string()) {
                    if (const auto at = parseIsoLocalDateTime(
                            QString::fromStdString(atIt->get<std::string>()))) {
                        const qint64 elapsedMs = at->msecsTo(engine::time::now());
                        if (elapsedMs >= 0)
                            restoredDuration = std::chrono::seconds(elapsedMs / 1000);
                    }
                }
            }
            _isConnected = true;
            _isConnecting = false;
            _killSwitchTriggered = false;
            if (restoredServer)
                _selectedServer = *restoredServer;
            if (restoredAddress)
                _clientIp = restoredAddress;
            _connectionDuration = restoredDuration;
            notify();
            if (!statsTimerRunning())
                _startStatsTimer();
            _adoptTunnelAddress();
        } else if (stage == VpnStage::disconnected && _isConnected) {
            _isConnected = false;
            _stopStatsTimer();
            notify();
        }
    } catch (const std::exception &) {
        // Synchronisation is best effort.
    }
}

QCoro::Task<void> ConnectionController::_adoptTunnelAddress()
{
    QPointer<ConnectionController> self(this);
    const std::optional<QString> address = co_await KelvaneVpnService::tunnelAddress();
    if (!self || !address || !_isConnected || _clientIp == address)
        co_return;
    // The facility's own address beats the backend's `client_ip`: it is the one the tunnel has.
    _clientIp = address;
    notify();
    co_await KelvaneVpnService::saveActiveSessionState(_selectedServer.id(), address);
}

void ConnectionController::_startStatsTimer()
{
    if (_statsTimer)
        _statsTimer->stop();
    KelvaneShieldService::startLiveProtectionCounter();
    _statsTimer = std::make_unique<engine::time::PeriodicTimer>();
    QPointer<ConnectionController> self(this);
    _statsTimer->start(kStatsPeriod, [self]() {
        if (self && self->_isConnected) {
            self->_connectionDuration += std::chrono::seconds(1);
            self->notify();
        }
    });
}

void ConnectionController::_stopStatsTimer()
{
    if (_statsTimer)
        _statsTimer->stop();
    KelvaneShieldService::stopLiveProtectionCounter();
    _connectionDuration = std::chrono::seconds(0);
}

void ConnectionController::_showSnackBar(const QString &message)
{
    Q_EMIT snackBarRequested(message);
}

void ConnectionController::_showFailure(const QString &message)
{
    _showSnackBar(message);
    Q_EMIT connectionFailed(message);
}

QCoro::Task<void> ConnectionController::_toggleConnection()
{
    if (_isConnecting)
        co_return;
    if (!_isConnected) {
        co_await _startConnection();
        co_return;
    }
    QPointer<ConnectionController> self(this);
    _isConnecting = true;
    _userInitiatedDisconnect = true;
    ++_userDisconnects;
    notify();
    co_await KelvaneVpnService::disconnect();
    if (!self)
        co_return;
    _isConnected = false;
    _killSwitchTriggered = false;
    _stopStatsTimer();
    _isConnecting = false;
    notify();
}

QCoro::Task<void> ConnectionController::_startConnection()
{
    QPointer<ConnectionController> self(this);
    // Once the tunnel's event has marked it up, the home button offers Disconnect before the
    // next poll; a disconnect pressed then ends this attempt without a word: a stale poll must
    // not bring the tunnel back as connected nor save its session.
    const quint64 disconnectsBefore = _userDisconnects;
    const auto overtaken = [&] {
        return _userDisconnects != disconnectsBefore;
    };
    _isConnecting = true;
    notify();
    // The selected server is read where it is used, not copied here: a server picked while
    // this attempt runs is the one the tunnel is made for, saved and announced.
    try {
        // An app with nothing configured has no server to ask: saying "unavailable" would
        // send the user waiting instead of to the setting that is missing.
        const std::optional<QString> unconfigured = BackendSettings::missingSettingsMessage();
        const bool healthy = !unconfigured && co_await KelvaneVpnService::checkServerHealth();
        if (!self)
            co_return;
        if (unconfigured) {
            _showFailure(*unconfigured);
        } else if (!healthy) {
            _showFailure(kServerUnavailable);
        } else {
            _attemptDenied = false;
            co_await KelvaneVpnService::connect(_selectedServer.id());
            if (!self)
                co_return;

            VpnStage outcome = VpnStage::noConnection;
            engine::time::Stopwatch watch;
            while (!overtaken()) {
                // The host knows of a failure long before the time limit: a missing keyring, a
                // refused profile, a daemon that is gone, refused credentials. Its message is
                // the one the user reads.
                throwHostFailure();
                if (_attemptDenied) {
                    outcome = VpnStage::denied;
                    break;
                }
                if (watch.elapsed() >= kConnectionTimeLimit) {
                    outcome = VpnStage::noConnection;
                    break;
                }
                if (_isConnected) {
                    outcome = VpnStage::connected;
                    break;
                }
                VpnStage polled = VpnStage::disconnected;
                try {
                    polled = co_await KelvaneVpnService::stage();
                    if (!self)
                        co_return;
                    engine::log::line(engine::log::kProgress, kConnectionControllerTag,
                                      QStringLiteral("Polling stage: %1 (%2ms)")
                                          .arg(stageText(polled))
                                          .arg(watch.elapsed().count()));
                    if (polled == VpnStage::connected) {
                        outcome = VpnStage::connected;
                        break;
                    }
                } catch (const std::exception &e) {
                    if (!self)
                        co_return;
                    engine::log::line(engine::log::kFailure, kConnectionControllerTag,
                                      QStringLiteral("Poll error: ") + engine::describeError(e));
                }
                if (polled == VpnStage::denied) {
                    outcome = VpnStage::denied;
                    break;
                }
                // The tunnel's connected event ends the wait early (it marks the tunnel up,
                // seen at the top of the loop); the poll covers a missed event.
                if (!_isConnected)
                    co_await _nextPoll->wait(kPollInterval);
                if (!self)
                    co_return;
            }

            // A refusal the host reported while a poll was under way ends the wait through the
            // poll's answer; the host's message is still the one the user reads.
            if (!overtaken() && outcome == VpnStage::denied)
                throwHostFailure();
            if (overtaken()) {
                // The user's disconnect decides the outcome.
            } else if (outcome != VpnStage::connected && watch.elapsed() >= kConnectionTimeLimit) {
                // Time-out: unless the tunnel was marked up in the meantime.
                if (!_isConnected)
                    _showFailure(kTimedOut);
            } else if (outcome == VpnStage::connected) {
                const std::optional<QString> address = KelvaneVpnService::currentClientIp();
                co_await KelvaneVpnService::saveActiveSessionState(_selectedServer.id(), address);
                if (!self)
                    co_return;
                _isConnected = true;
                _killSwitchTriggered = false;
                _clientIp = address;
                if (!statsTimerRunning())
                    _startStatsTimer();
                _adoptTunnelAddress();
                _showSnackBar(kConnectedTo + _selectedServer.country());
            } else {
                _isConnected = false;
                _showFailure(kConnectionFailed);
            }
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        engine::log::line(engine::log::kFailure, kConnectionControllerTag,
                          QStringLiteral("Error: ") + engine::describeError(e));
        _showFailure(messageFor(e));
        _isConnected = false;
    }
    if (!self)
        co_return;
    if (!overtaken()) // the disconnect under way ends the busy state itself
        _isConnecting = false;
    notify();
}

void ConnectionController::_handleStageChange(VpnStage stage)
{
    if (stage == VpnStage::connected) {
        if (!_isConnected || _killSwitchTriggered || _isConnecting) {
            _isConnected = true;
            _isConnecting = false;
            _killSwitchTriggered = false;
            _killSwitchReconnecting = false;
            _clientIp = KelvaneVpnService::currentClientIp();
            if (!statsTimerRunning())
                _startStatsTimer();
            notify();
            _adoptTunnelAddress();
        }
        _nextPoll->wake();
        return;
    }
    if (!isDown(stage))
        return;
    // Only a down stage consumes the mark of a drop the user asked for: a late `connected` of
    // the old tunnel, arriving just after a disconnect or server switch began, must not use it
    // up and let the requested drop trip the kill switch.
    const bool manual = _userInitiatedDisconnect;
    _userInitiatedDisconnect = false;
    if (_isConnecting) {
        // Down stages are expected while a tunnel is being made, except a refusal or a failure
        // the host reported, which end the attempt at once; the attempt itself clears the busy
        // state once it has stopped waiting.
        if (stage == VpnStage::denied) {
            _attemptDenied = true;
            _isConnected = false;
            _stopStatsTimer();
            notify();
        }
        if (stage == VpnStage::denied || KelvaneVpnService::hasHostError())
            _nextPoll->wake();
        return;
    }
    if (!_isConnected)
        return;
    _isConnected = false;
    _stopStatsTimer();
    if (!manual && killSwitchEnabled().value()) {
        _killSwitchTriggered = true;
        notify();
        _attemptKillSwitchReconnect();
    } else {
        _killSwitchTriggered = false;
        notify();
    }
}

QCoro::Task<void> ConnectionController::_attemptKillSwitchReconnect()
{
    if (_killSwitchReconnecting)
        co_return;
    QPointer<ConnectionController> self(this);
    _killSwitchReconnecting = true;
    notify();
    co_await engine::time::delay(kKillSwitchReconnectDelay);
    if (!self)
        co_return;
    if (!_killSwitchTriggered) {
        _killSwitchReconnecting = false;
        notify();
        co_return;
    }
    try {
        const bool started = co_await KelvaneVpnService::connect(_selectedServer.id());
        if (!self)
            co_return;
        _killSwitchReconnecting = false;
        if (started) {
            // connect() fetched a new configuration and dropped the old session: record the
            // new tunnel, so the address shown and a restart of the app describe what runs.
            const std::optional<QString> address = KelvaneVpnService::currentClientIp();
            co_await KelvaneVpnService::saveActiveSessionState(_selectedServer.id(), address);
            if (!self)
                co_return;
            _isConnected = true;
            _killSwitchTriggered = false;
            _clientIp = address;
            _startStatsTimer();
            _adoptTunnelAddress();
        }
        notify();
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFailure, kConnectionControllerTag,
                          QStringLiteral("KillSwitch reconnect error: ") +
                              engine::describeError(e));
        if (self) {
            _killSwitchReconnecting = false;
            notify();
        }
    }
}

void ConnectionController::retryKillSwitch()
{
    _killSwitchReconnecting = false;
    _attemptKillSwitchReconnect();
}

void ConnectionController::disconnectFromKillSwitch()
{
    _userInitiatedDisconnect = true;
    KelvaneVpnService::disconnect();
    _killSwitchTriggered = false;
    _isConnected = false;
    notify();
}

void ConnectionController::_onServerSelected(const VpnServer &server)
{
    if (server.id() == _selectedServer.id()) {
        _selectedIndex = 0;
        notify();
        return;
    }
    const bool wasActive = _isConnected || _isConnecting;
    _selectedServer = server;
    _selectedIndex = 0;
    notify();
    if (wasActive)
        _reconnectToNewServer();
}

QCoro::Task<void> ConnectionController::_reconnectToNewServer()
{
    QPointer<ConnectionController> self(this);
    _userInitiatedDisconnect = true;
    _isConnecting = true;
    _isConnected = false;
    _stopStatsTimer();
    notify();
    try {
        co_await KelvaneVpnService::disconnect();
    } catch (const std::exception &e) {
        engine::log::print(QStringLiteral("Error disconnecting: ") + engine::describeError(e));
    }
    co_await engine::time::delay(kServerSwitchPause);
    if (!self)
        co_return;
    co_await _startConnection();
}

void ConnectionController::connectRecommendedServer(const QString &serverId)
{
    const auto &catalog = availableServers();
    VpnServer server = catalog.front();
    for (const auto &candidate : catalog) {
        if (candidate.id() == serverId) {
            server = candidate;
            break;
        }
    }
    _onServerSelected(server);
    if (!_isConnected && !_isConnecting)
        _startConnection();
}

} // namespace kelvane
