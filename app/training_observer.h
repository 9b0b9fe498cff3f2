#pragma once

namespace brelvik::app {

// Told of the course of the window's training runs. The window calls it only
// while one is set, and only at a run's start, its message passes and its
// stop, so that a run with no observer pays one test per hundred steps.
class TTrainingObserver {
public:
    // A run has started: the button reads "Stop training".
    virtual void RunStarted() = 0;
    // A run is about to handle its pending messages, after every 100 steps.
    virtual void MessagePass() = 0;
    // A run has been asked to stop by the training button; it takes no
    // further step.
    virtual void RunStopped() = 0;

protected:
    ~TTrainingObserver() = default;
};

}  // namespace brelvik::app
