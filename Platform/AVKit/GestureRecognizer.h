// Tap recognizers attached to views, as far as a movie screen that ends on a touch needs them: a
// recognizer hears touches that begin in its view (or a subview), moves through its states and
// calls its target's action when it recognises.
#pragma once

#include <cstddef>
#include <cstdint>

class UIKitViewNode;
class UIGestureRecognizer;

enum UIGestureRecognizerState : int32_t
{
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

class UIGestureRecognizerDelegate
{
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Whether the recognizer may take the touch (yes by default).
    virtual bool GestureRecognizerShouldReceiveTouch(UIGestureRecognizer*) { return true; }
};

class UIGestureRecognizer
{
public:
    using Action = void (*)(void* target, UIGestureRecognizer* recognizer);

    UIGestureRecognizer(void* target, Action action) : m_Target(target), m_Action(action) {}
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    UIGestureRecognizerState GetState() const { return m_State; }
    // Recognised states (began, changed, ended) call the action.
    void SetState(UIGestureRecognizerState state);
    void SetDelegate(UIGestureRecognizerDelegate* delegate) { m_Delegate = delegate; }
    UIGestureRecognizerDelegate* GetDelegate() const { return m_Delegate; }
    UIKitViewNode* GetView() const { return m_View; }

    // The view's recognizers; a recognizer belongs to one view at a time.
    static void AddToView(UIKitViewNode* view, UIGestureRecognizer* recognizer);
    static void RemoveFromView(UIGestureRecognizer* recognizer);

    virtual void TouchesBegan() {}
    virtual void TouchesEnded() {}

private:
    void* m_Target;
    Action m_Action;
    UIGestureRecognizerDelegate* m_Delegate = nullptr;
    UIKitViewNode* m_View = nullptr;
    UIGestureRecognizerState m_State = UIGestureRecognizerStatePossible;
};

// One tap: recognised when the touch ends.
class UITapGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    void TouchesEnded() override { SetState(UIGestureRecognizerStateEnded); }
};

// Touch delivery: the recognizers of the view a touch falls in and of the views containing it hear
// the touch begin (or end). The event source calls these with that view.
void GestureRecognizersTouchesBegan(UIKitViewNode* view);
void GestureRecognizersTouchesEnded(UIKitViewNode* view);
size_t GestureRecognizerCount();
