#pragma once
// How often a running pass paints the file list. A pass files up to a couple of thousand books a
// second and lets events in at display rate (EventPump); painting every cell in view at each
// let-in (a text layout for each cell, each time) would cost a fast pass a fifth of its time.
// So the list is painted at most every kDefaultIntervalMs, with the row reached brought into
// view, while the progress bar and the panes still follow every let-in.
//
// Between its paints the list's viewport holds its updates: it shows what it showed when last
// painted, and a click on it shows with its next paint, at most an interval later. A let-in that
// lasts longer than that (a dialog, a folder search started meanwhile) paints the list as usual
// from then on. Once the pass is over the viewport is painted whole and updates as usual again.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ListPace {
public:
    // Some six times a second: rows are still seen filling in, at a small share of the cost.
    static constexpr int kDefaultIntervalMs = 160;

    // Holds the viewport's updates until the first let-in.
    explicit ListPace(QWidget* viewport);
    ~ListPace();
    ListPace(const ListPace&) = delete;
    ListPace& operator=(const ListPace&) = delete;

    // Lets events in (EventPump::LetIn). At the first let-in, and then once the interval has
    // passed since the list was last painted, bringIntoView is called and the list is painted
    // with the rest; otherwise it stays as it is.
    void LetIn(const std::function<void()>& bringIntoView);

    // Tests that follow a pass paint by paint set the interval; a negative value restores the
    // default.
    static void SetIntervalForTesting(int ms);

private:
    void Release();
    void Hold();

    QPointer<QWidget> m_viewport;
    QElapsedTimer m_sincePainted;
    QTimer m_lasting;  // releases the list during a let-in that lasts
};
