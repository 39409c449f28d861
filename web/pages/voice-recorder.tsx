// Entry of the "voice-recorder" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "voice-recorder";
