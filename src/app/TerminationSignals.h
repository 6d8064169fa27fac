#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl-C in a terminal) into an orderly close of
// the window, so that the shutdown still saves the favourites and the settings.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the event loop's thread, once for every signal that arrives.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void Drain();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
