#pragma once
// The splash window TSplash: shown while the program starts and while a dropped folder is
// searched. Label3 shows the name of a file being listed. Its title and first line come from the
// caption table.

#include <QDialog>
#include <QWidget>

class QGroupBox;
class QLabel;
class QTimer;

// The folder-search animation: a magnifier circling over a folder, played once up to frame 27.
class SearchAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLastFrame = 27;
    explicit SearchAnimation(QWidget* parent = nullptr);
    void Play();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 0;
};

class TSplash : public QDialog {
    Q_OBJECT
public:
    explicit TSplash(QWidget* parent = nullptr);

    // Shows the window and paints it at once.
    void ShowNow();
    // Label3: the name of the file being listed.
    void SetFileName(const QString& name);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    SearchAnimation* Animate1;

private:
    void FormCreate();
};
