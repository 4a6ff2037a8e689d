#pragma once
// A program's end asked from outside its dialogs: SIGINT, SIGTERM or SIGHUP, or the X display going away. Without
// an end handler the program ends at once. A step that must not be cut short (an install that has begun to change
// the product) sets a handler for its duration: the request then drops the front end, so that nothing waits for a
// screen any more, calls the handler, and leaves the program to run on to its end, where endAsRequested ends it as
// the request asks.

#include <functional>

namespace vantu::ui {

// Takes SIGINT, SIGTERM and SIGHUP as end requests from now on, on a thread of its own. Called on the main thread
// before any other thread starts: the signals stay blocked in every other thread, and so in the programs this one
// starts, which a terminal's signal to the process group therefore does not end.
void catchEndSignals();

// Sets (or, with an empty function, clears) the handler; clearing waits for a handler call under way.
void setEndHandler(std::function<void()> handler);

// True once an end request has been taken by a handler: nothing may wait for the user from then on.
bool endRequested();

// Called by the front end whose display broke. True when a handler took the request: the caller must then never
// return (its thread stays parked until the program ends). False: end at once as without one.
bool requestEndForLostDisplay();

// Ends the program as a taken request asks: the signal again with its default action, or status 3 after a lost
// display, each after the emergency hooks. Returns when no request was taken.
void endAsRequested();

}  // namespace vantu::ui
