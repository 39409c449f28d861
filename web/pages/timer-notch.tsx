// Entry of the "timer-notch" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "timer-notch";
