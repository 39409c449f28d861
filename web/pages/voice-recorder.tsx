// Entry of the "voice-recorder" page.
// Panels keep the base tokens: they do not apply the appearance preferences.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { createRoot } from "react-dom/client";
import { VoiceRecorderApp } from "../capture/voice-recorder/voice-recorder-app";

const root = document.getElementById("root");
if (!root) throw new Error("The voice recorder root element is missing.");
root.dataset.page = "voice-recorder";
createRoot(root).render(<VoiceRecorderApp />);
