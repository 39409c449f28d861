// Entry of the "index" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "index";
