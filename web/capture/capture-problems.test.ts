import { describe, expect, test } from "vitest";
import {
  acceptList,
  CaptureProblemError,
  ClientProblem,
  kindOfFile,
  problemOfFailure,
  problemOfFile,
  uploadKindLabels,
  UploadKinds,
} from "./capture-problems";

describe("client problems", () => {
  test.each([
    ["fileTooLarge", "CLI001", "Over the 150 MB limit", "Files can be up to 150 MB."],
    ["fileTypeUnsupported", "CLI002", "Quarn can’t add this kind of file", "Add images, audio, PDFs or documents."],
    ["fileTypeOff", "CLI003", "This kind of file is turned off", "Uploads of this kind are switched off for now."],
    ["tooManyFiles", "CLI004", "Up to 50 files at a time", "Add up to 50 files at once."],
    ["fileUnreadable", "CLI005", "Couldn’t read this file", "Try adding the file again."],
    ["imageUnopenable", "CLI006", "Couldn’t open this image", "Try another image."],
    ["offline", "CLI007", "You’re offline", "Connect to the internet to add things to Quarn."],
  ] as const)("%s is %s", (key, code, title, message) => {
    expect(ClientProblem[key]).toEqual({ code, title, message });
  });

  test("a problem error says its title and detail", () => {
    expect(new CaptureProblemError({ title: "Couldn’t open this image", detail: "a.png" }).message).toBe(
      "Couldn’t open this image: a.png",
    );
    expect(new CaptureProblemError({ title: "Up to 50 files at a time" }).message).toBe("Up to 50 files at a time: ");
  });

  test("a failure that is no capture problem reads as an unreadable file", () => {
    expect(problemOfFailure(new Error("boom"), { name: "x.pdf" })).toEqual({ title: "Couldn’t read this file", detail: "x.pdf" });
  });
});

describe("upload kinds", () => {
  test.each([
    ["photo.JPG", "", "image"],
    ["clip.webm", "", "video"],
    ["voice.webm", "audio/webm", "audio"],
    ["voice.m4a", "audio/mp4", "audio"],
    ["notes.md", "text/markdown", "document"],
    ["scan", "image/png", "image"],
    ["report.pdf", "application/pdf", "document"],
    ["data.bin", "application/x-thing", "document"],
    ["setup.exe", "", undefined],
  ])("%s (%s) is %s", (name, type, kind) => {
    expect(kindOfFile({ name, type })?.id).toBe(kind);
  });

  test("the size limit holds at exactly 150,000,000 bytes", () => {
    expect(problemOfFile({ name: "big.png", type: "image/png", size: 150_000_000 })).toBeUndefined();
    expect(problemOfFile({ name: "big.png", type: "image/png", size: 150_000_001 })).toEqual({
      title: "Over the 150 MB limit",
      detail: "big.png",
    });
  });

  test("a switched-off kind is turned off, an unknown one unsupported", () => {
    const kinds = UploadKinds.map((kind) => (kind.id === "video" ? { ...kind, enabled: false } : kind));
    expect(problemOfFile({ name: "a.mp4", type: "video/mp4", size: 1 }, kinds)?.title).toBe("This kind of file is turned off");
    expect(problemOfFile({ name: "a.exe", type: "", size: 1 })?.title).toBe("Quarn can’t add this kind of file");
  });

  test("the chooser list and the label line", () => {
    expect(uploadKindLabels()).toBe("Images · Videos · Audio · Documents");
    expect(acceptList().startsWith("image/*,.jpg,.jpeg,.png")).toBe(true);
    expect(acceptList()).toContain("text/*,.txt,.md");
  });
});
