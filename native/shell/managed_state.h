#pragma once
// The state objects the dispatcher hands to commands, created once at start-up in
// this order and kept for the life of the process.
#include "panels/capture_files.h"
#include "panels/floating_panels.h"
#include "services/oauth_redirect.h"
#include "shell/tray.h"
#include "transcription/transcriber.h"
#include "transcription/whisper_models.h"

namespace quarn {

struct ManagedState {
    QuickCapturePlacement quick_capture_placement;
    CaptureHudPlacement capture_hud_placement;
    VoiceRecorderPlacement voice_recorder_placement;
    StagedCaptureFiles staged_capture_files;
    // Registered by the setup hook's menu-bar step.
    TrayMenu tray_menu;
    transcription::whisper_models::WhisperModelDownload whisper_model_download;
    transcription::WhisperTranscriber whisper_transcriber;
    oauth_redirect::OAuthRedirects oauth_redirects;
};

}  // namespace quarn
