#pragma once
// The one place where long work lets events in: a folder search after a found book, a pass after
// a row, a splash window being shown, the registration while it waits for its helper. Work that
// runs in an event handler lets events in at display rate, not after every item, so the window
// repaints and answers within a tenth of a second and costs little per book.
//
// What may happen while events are let in, and how the work in progress copes with it:
// - The list is emptied (a drop, the folder button, "Lista törlése"): the list's generation
//   grows. A running pass then counts every row of its own as gone, so it ends before its next
//   row and never addresses a row again. A running search goes on adding to the emptied list.
// - A drop, a path message or the command line names a folder while a search runs: one search
//   runs at a time, so that folder is passed over; the running search keeps its splash window.
//   Files named on their own are added.
// - Rows are appended (path messages): they are not part of the running pass.
// - The start button is pressed during a pass: passed over. A second pass would handle the
//   finished rows again and report moved books as unreadable.
// - "Undo last pass" or the empty-folder clean-up is chosen during a pass: passed over. The last
//   pass is the running one, whose journal is still being written and whose knowledge of the
//   output folder would go stale under it.
// - The stop button is pressed, or the window is closed: the stop flag is set; the pass reads it
//   before each row.
// - The folder dialog chooses an output folder during a pass: the rows still to come go there.
// - An error inside a handler run from here is shown by that handler's guard; the work that let
//   events in goes on.

class EventPump {
public:
    // Some 40 ms: about display rate, and a click is still answered well within a tenth of a
    // second. Each time events are let in during a pass the list, the progress bar and the panes
    // are painted anew, which costs about a millisecond; more often than this it is a noticeable
    // share of the pass.
    static constexpr int kDefaultIntervalMs = 40;

    // Whether the interval has passed since events were last let in.
    static bool Due();
    // Lets every pending event in, paint events included, now.
    static void LetIn();
    // LetIn() when Due(); true when it let events in.
    static bool LetInWhenDue();

    // Tests that follow a long run item by item set 0; a negative value restores the default.
    static void SetIntervalForTesting(int ms);
};
