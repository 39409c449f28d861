// The labels of the main window and the panels, and the panel events they exchange.
export const WindowLabels = {
  main: "main",
  captureHud: "capture-hud",
  captureHudSnapshot: "capture-hud://snapshot",
  captureHudAction: "capture-hud://action",
  quickCapture: "quick-capture",
  quickCaptureOpen: "quick-capture://open",
  quickCaptureSave: "quick-capture://save",
  voiceRecorder: "voice-recorder",
  voiceRecorderStart: "voice-recorder://start",
  voiceRecorderRecording: "voice-recorder://recording",
} as const;
