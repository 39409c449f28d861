// Entry of the "capture-hud" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "capture-hud";
