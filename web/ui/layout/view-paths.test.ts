import { describe, expect, test } from "vitest";
import { openItemOfPath, pathOfItem, pathOfView, viewOfPath, viewTitle } from "./view-paths";

describe("paths of views and items", () => {
  test.each([
    ["all", "/library/all"],
    ["inbox", "/library/inbox"],
    ["x-bookmarks", "/library/x-bookmarks"],
    ["collection:abc", "/collections/abc"],
    ["collection:a b", "/collections/a%20b"],
    ["collection:a/b%c", "/collections/a%2Fb%25c"],
    ["imports", "/imports"],
    ["", "/library/all"],
  ])("the view %j has the path %s", (view, path) => {
    expect(pathOfView(view)).toBe(path);
  });

  test("an item page lies under its view's path", () => {
    expect(pathOfItem("collection:a b", "x/y")).toBe("/collections/a%20b/items/x%2Fy");
    expect(pathOfItem(undefined, "50%")).toBe("/library/all/items/50%25");
  });

  test.each([
    ["/library/all", "all", null],
    ["/library/inbox/items/abc", "inbox", "abc"],
    ["/library/inbox/items/abc/", "inbox", "abc"],
    ["/collections/a%20b/items/x%2Fy", "collection:a b", "x/y"],
    ["/collections/c1", "collection:c1", null],
    ["/imports", "imports", null],
    ["/", "all", null],
    ["", "all", null],
    ["/foo/bar", "foo/bar", null],
    ["/library/%E0%A4%A", "all", null],
    ["/collections/%zz/items/x", "all", "x"],
    ["/library/all/items/%E0%A4%A", "all", null],
  ])("the path %s shows the view %j with the open item %j", (path, view, item) => {
    expect(viewOfPath(path)).toBe(view);
    expect(openItemOfPath(path)).toBe(item);
  });

  test.each(["a/b", "50%", "%2F", "x y/z%20", "ü/ß"])("ids holding %j come back from their paths", (id) => {
    const path = pathOfItem(`collection:${id}`, id);
    expect(viewOfPath(path)).toBe(`collection:${id}`);
    expect(openItemOfPath(path)).toBe(id);
    expect(viewOfPath(pathOfView(id))).toBe(id);
  });

  test.each([
    ["all", "Library"],
    ["inbox", "Inbox"],
    ["favorites", "Favorites"],
    ["x-bookmarks", "X bookmarks"],
    ["collections", "Collections"],
    ["archive", "Archive"],
    ["trash", "Trash"],
    ["duplicates", "Duplicates"],
    ["collection:c1", "Recipes"],
    ["somewhere", "Library"],
  ])("the view %s is titled %s", (view, title) => {
    expect(viewTitle(view, [{ id: "c1", name: "Recipes" }])).toBe(title);
  });
});
