#pragma once
// Waits, without polling, for watched folders that are not there: a drive that is not plugged in,
// a folder removed or moved away. It watches the nearest existing folder above each for folders
// made or moved in, and the mount table for drives mounted or unmounted, and says when either
// changed; whoever asked then looks whether its folders are back.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

class Lookout : public QObject {
    Q_OBJECT
public:
    Lookout();
    ~Lookout() override;
    Lookout(const Lookout&) = delete;
    Lookout& operator=(const Lookout&) = delete;

    // The folders awaited (absolute, without a final "/"); replaces the earlier list.
    void Await(const QStringList& folders);

signals:
    // A folder was made or moved in above an awaited folder.
    void FoldersChanged();
    // A file system was mounted or unmounted.
    void MountsChanged();

private:
    void ReadEvents();

    int m_fd = -1;
    int m_mountsFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QSocketNotifier> m_mountsNotifier;
    QList<int> m_watches;
};
