#include "Platform/AVKit/AVPlayerViewController.h"

namespace
{
AVPlayerViewController::OrientationsAnswer s_OrientationsAnswer = nullptr;
AVPlayerViewController::StatusBarAnswer s_StatusBarAnswer = nullptr;
} // namespace

AVPlayerViewController::AVPlayerViewController()
    : m_VideoGravity(AVLayerVideoGravityResizeAspect), m_BackgroundColor(0.0f, 0.0f, 0.0f, 1.0f)
{
    m_OwnView = new UIKitViewNode();
    SetView(m_OwnView);
}

AVPlayerViewController::~AVPlayerViewController()
{
    m_OwnView->RemoveFromSuperview();
    delete m_OwnView;
}

uint32_t AVPlayerViewController::SupportedInterfaceOrientations()
{
    if (s_OrientationsAnswer != nullptr)
        return s_OrientationsAnswer(this);
    return UIKitViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden()
{
    if (s_StatusBarAnswer != nullptr)
        return s_StatusBarAnswer(this);
    return false;
}

void AVPlayerViewController::ReplaceSupportedInterfaceOrientations(OrientationsAnswer answer)
{
    s_OrientationsAnswer = answer;
}

void AVPlayerViewController::ReplacePrefersStatusBarHidden(StatusBarAnswer answer)
{
    s_StatusBarAnswer = answer;
}
