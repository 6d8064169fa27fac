#pragma once
// How the window answers the user while the title, author, language and series columns fill.

class TForm1;

// Once the list holds its rows: until the columns are filled, and then for a while with nothing
// to fill, a thread of its own posts a wheel turn or a click to the list every 50 ms, the way
// the window system hands them over, whatever the window's thread is doing. Each is timed from
// being posted to being handled by the list, and to the list being painted after it; a 10 ms
// timer's lateness shows how long the window's thread was held up. Prints, for the fill
// ("fill_") and for the idle list ("idle_"), the median, 99th percentile and maximum of each in
// milliseconds, the number of events timed, and "fill_seconds". Returns the exit status.
int RunFillLatency(TForm1& form, double idleSeconds);
