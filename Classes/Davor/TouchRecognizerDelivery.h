// Live touches reach the gesture recognizers of the view on top: the view of the controller
// presented last over the root (a presentation covers the window, as the movie screen does).
#pragma once

class UIKitViewController;

// Tells the recognizers of the top view (and of the views containing it) that a touch began or
// ended; nothing without a root controller or a view.
void DeliverTouchToRecognizers(UIKitViewController* root, bool began);
