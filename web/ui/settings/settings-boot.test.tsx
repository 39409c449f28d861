import { describe, expect, test, vi } from "vitest";
import { bootSettingsWindow, SETTINGS_ROOT_MISSING_MESSAGE, type SettingsBootSteps } from "./settings-boot";

function steps(overrides: Partial<SettingsBootSteps>): SettingsBootSteps {
  return { rootElement: () => ({}) as HTMLElement, loadLibraryFolderPath: async () => "/home/me/Quarn", render: vi.fn(), ...overrides };
}

describe("settings start-up", () => {
  test("fails without the root element and renders nothing", async () => {
    const given = steps({ rootElement: () => null });
    await expect(bootSettingsWindow(given)).rejects.toThrow(SETTINGS_ROOT_MISSING_MESSAGE);
    expect(given.render).not.toHaveBeenCalled();
    expect(SETTINGS_ROOT_MISSING_MESSAGE).toBe("The Settings root element is missing.");
  });

  test("renders with the folder path once it is read", async () => {
    const given = steps({});
    await bootSettingsWindow(given);
    expect(given.render).toHaveBeenCalledWith(expect.anything(), "/home/me/Quarn");
  });

  test("renders also when the folder path cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const given = steps({ loadLibraryFolderPath: () => Promise.reject(new Error("no")) });
    await bootSettingsWindow(given);
    expect(given.render).toHaveBeenCalledWith(expect.anything(), null);
  });
});
