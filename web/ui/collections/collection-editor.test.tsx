// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { CollectionEditor } from "./collection-editor";
import { collectionToSave, COLLECTION_DESCRIPTION_LIMIT, COLLECTION_NAME_LIMIT } from "./collection-editor-rules";

afterEach(() => cleanup());

const existing = { id: "c1", name: "Recipes", description: "Food", icon: "" };

test("a save keeps trimmed fields, the id or a fresh one, the icon or folder", () => {
  expect(collectionToSave(null, "  Trips ", " Away ", () => "fresh")).toEqual({ id: "fresh", name: "Trips", description: "Away", icon: "folder" });
  expect(collectionToSave({ ...existing, icon: "star" }, "Food", "", () => "x")).toEqual({ id: "c1", name: "Food", description: "", icon: "star" });
});

test("the name holds 60 characters and the description 160", () => {
  const onSave = vi.fn();
  render(<CollectionEditor collection={null} itemCount={0} onSave={onSave} onDelete={vi.fn()} onClose={vi.fn()} />);
  const name = screen.getByLabelText("Collection name") as HTMLInputElement;
  expect(document.activeElement).toBe(name);
  fireEvent.change(name, { target: { value: "n".repeat(80) } });
  fireEvent.change(screen.getByLabelText("Description"), { target: { value: "d".repeat(200) } });
  fireEvent.click(screen.getByRole("button", { name: "Create" }));
  const saved = onSave.mock.calls[0]![0];
  expect(saved.name).toHaveLength(COLLECTION_NAME_LIMIT);
  expect(saved.description).toHaveLength(COLLECTION_DESCRIPTION_LIMIT);
});

test("a blank name cannot be created", () => {
  render(<CollectionEditor collection={null} itemCount={0} onSave={vi.fn()} onDelete={vi.fn()} onClose={vi.fn()} />);
  fireEvent.change(screen.getByLabelText("Collection name"), { target: { value: "   " } });
  expect((screen.getByRole("button", { name: "Create" }) as HTMLButtonElement).disabled).toBe(true);
});

test("delete mode asks with Keep focused; Keep goes back, Delete deletes", () => {
  const onDelete = vi.fn();
  render(<CollectionEditor collection={existing} itemCount={3} onSave={vi.fn()} onDelete={onDelete} onClose={vi.fn()} />);
  fireEvent.click(screen.getByRole("button", { name: "Delete collection" }));
  expect(screen.getByText("Delete “Recipes”?")).toBeTruthy();
  expect(screen.getByText("The collection goes. Its 3 items stay in your library.")).toBeTruthy();
  expect(document.activeElement).toBe(screen.getByRole("button", { name: "Keep" }));
  fireEvent.click(screen.getByRole("button", { name: "Keep" }));
  expect(screen.getByRole("button", { name: "Save" })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Delete collection" }));
  fireEvent.click(screen.getByRole("button", { name: "Delete" }));
  expect(onDelete).toHaveBeenCalledWith(existing);
});
