import { describe, expect, test } from "vitest";
import { findCodeLanguage } from "../../capture/code-languages";
import { CODE_THEME_IDS, codeThemeColors, codeThemeList, loadCodeTheme, mixColours, resolveCodeTheme, scopeColor, themeCardColors, themeColors } from "./code-themes";
import { editorLanguageId } from "./editor-languages";
import { TOKENIZE_MAX_CHARACTERS, TOKENIZE_MAX_LINE, tokenizeCode } from "./tokenize-code";

describe("theme ids", () => {
  test("the offered themes are the 65 known ones, 44 dark and 21 light", async () => {
    const list = await codeThemeList();
    expect(list.map((theme) => theme.id).sort()).toEqual([...CODE_THEME_IDS].sort());
    expect(list.filter((theme) => theme.tone === "dark")).toHaveLength(44);
    expect(list.filter((theme) => theme.tone === "light")).toHaveLength(21);
  });

  test.each([
    ["nord", "nord"],
    ["vitesse-light", "vitesse-light"],
    ["no-such-theme", "github-dark"],
    ["", "github-dark"],
    [undefined, "github-dark"],
    ["GitHub-Light", "github-dark"],
  ])("%j resolves to %s", (id, expected) => {
    expect(resolveCodeTheme(id)).toBe(expected);
  });

  test("an unknown theme loads the github-dark data", async () => {
    expect((await loadCodeTheme("not-a-theme")).name).toBe("github-dark");
  });
});

describe("theme colour variables", () => {
  const canvas = "#101010";
  const ink = "#f0f0f0";
  test.each([
    ["every editor colour given", { "editor.background": "#000001", "editorGroupHeader.tabsBackground": "#000002", "editor.foreground": "#000003", descriptionForeground: "#000004", "editorWidget.border": "#000005", "textLink.foreground": "#000006" }, ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006"]],
    ["none given", {}, [canvas, canvas, ink, ink, mixColours(ink, canvas, 0.18), ink]],
    ["only the editor's own", { "editor.background": "#202020", "editor.foreground": "#e0e0e0" }, ["#202020", "#202020", "#e0e0e0", "#e0e0e0", mixColours("#e0e0e0", "#202020", 0.18), "#e0e0e0"]],
  ])("%s", (_case, colors, expected) => {
    const variables = themeColors({ fg: ink, bg: canvas, type: "dark", colors, settings: [] });
    expect([
      variables["--color-code-canvas"],
      variables["--color-code-header"],
      variables["--color-code-ink"],
      variables["--color-code-muted"],
      variables["--color-code-line"],
      variables["--color-code-function"],
    ]).toEqual(expected);
    expect(variables["color-scheme"]).toBe("dark");
  });

  test("the line colour is the ink mixed 18 % into the canvas in sRGB", () => {
    expect(mixColours("#ffffff", "#000000", 0.18)).toBe("#2e2e2e");
  });

  test("a light theme frames its code with a light colour scheme", async () => {
    expect((await codeThemeColors("github-light"))["color-scheme"]).toBe("light");
    expect((await codeThemeColors("github-dark"))["--color-code-canvas"].toLowerCase()).toBe("#24292e");
  });
});

describe("scope look-up", () => {
  const settings = [
    { settings: { fontStyle: "italic" }, scope: "comment" },
    { scope: "comment, punctuation.definition.comment", settings: { foreground: "#111111" } },
    { scope: ["keyword.operator", " keyword "], settings: { foreground: "#222222" } },
    { scope: "string", settings: { foreground: "#333333" } },
    { scope: "string.quoted.double", settings: { foreground: "#444444" } },
    { scope: "entity.name.function.member", settings: { foreground: "#555555" } },
    { scope: "support.function", settings: { foreground: "#666666" } },
  ];
  test.each([
    [["comment"], "#111111"],
    [["storage.type", "keyword.control", "keyword"], "#222222"],
    [["string.quoted", "string"], "#333333"],
    [["entity.name.function", "support.function"], "#666666"],
    [["markup.heading"], undefined],
  ])("%j → %s", (wanted, expected) => {
    expect(scopeColor({ settings }, wanted)).toBe(expected);
  });

  test("card colours fall back to the ink, the muted one to the frame's muted colour", () => {
    const card = themeCardColors({ fg: "#eeeeee", bg: "#111111", type: "dark", colors: { descriptionForeground: "#999999" }, settings: [] });
    expect(card["--color-code-number"]).toBe("#eeeeee");
    expect(card["--color-code-added"]).toBe("#eeeeee");
    expect(card["--color-code-function"]).toBe("#eeeeee");
    expect(card["--color-code-muted"]).toBe("#999999");
  });
});

describe("languages", () => {
  test.each([
    [undefined, "Dockerfile", "docker"],
    [undefined, "build.gradle.kts", "kotlin"],
    [undefined, "App.tsx", "typescript"],
    [undefined, "view.jsx", "javascript"],
    [undefined, "run.sh", "shell"],
    [undefined, "settings.jsonc", "json"],
    ["python", "x.ts", "python"],
    [undefined, "notes.unknownext", "plaintext"],
    [undefined, undefined, "plaintext"],
  ])("language %j, file %j → %s", (language, fileName, expected) => {
    const known = new Set(["docker", "kotlin", "typescript", "javascript", "shell", "json", "python", "plaintext"]);
    expect(editorLanguageId(findCodeLanguage(language, fileName)?.id, known)).toBe(expected);
  });

  test("an id the editor does not know is plain text", () => {
    expect(editorLanguageId("docker", new Set(["plaintext"]))).toBe("plaintext");
  });
});

describe("tokenizeCode", () => {
  const line = (length: number) => "x".repeat(length);
  function codeOf(length: number) {
    const lines: string[] = [];
    let left = length;
    while (left > 0) {
      const take = Math.min(left, 999);
      lines.push(line(take - (left > take ? 1 : 0)));
      left -= take;
    }
    return lines.join("\n");
  }

  test.each([
    ["64,000 characters", codeOf(TOKENIZE_MAX_CHARACTERS), "ready"],
    ["64,001 characters", codeOf(TOKENIZE_MAX_CHARACTERS + 1), "plain"],
    ["a 2,000-character line", `let a = 1;\n${line(TOKENIZE_MAX_LINE)}`, "ready"],
    ["a 2,001-character line", `let a = 1;\n${line(TOKENIZE_MAX_LINE + 1)}`, "plain"],
  ])("%s → %s", async (_case, code, status) => {
    expect(code.length).toBeGreaterThan(0);
    const result = await tokenizeCode(code, "javascript", "nord");
    expect(result.status).toBe(status);
  });

  test("the limits are exact", () => {
    expect(codeOf(TOKENIZE_MAX_CHARACTERS)).toHaveLength(64_000);
    expect(codeOf(TOKENIZE_MAX_CHARACTERS + 1)).toHaveLength(64_001);
  });

  test.each([
    [undefined],
    [""],
    ["not-a-language"],
  ])("language %j is plain", async (language) => {
    expect(await tokenizeCode("const a = 1;", language, "nord")).toEqual({ tokens: [], status: "plain" });
  });

  test("ready tokens carry text, colour and style bits, coloured by the theme", async () => {
    const dark = await tokenizeCode("// note\nconst a = 'b';", "ts", "github-dark");
    const light = await tokenizeCode("// note\nconst a = 'b';", "ts", "github-light");
    expect(dark.status).toBe("ready");
    expect(dark.tokens).toHaveLength(2);
    expect(dark.tokens.flat().map((token) => token.content).join("")).toBe("// noteconst a = 'b';");
    // Even on the first, cold call every token of the line is coloured.
    expect(dark.tokens[0]).toEqual([{ content: "// note", color: "#6A737D", fontStyle: 0, offset: 0 }]);
    expect(dark.tokens[1].map((token) => token.content)).toEqual(["const", " ", "a", " ", "=", " ", "'b'", ";"]);
    const keyword = (tokens: typeof dark.tokens) => tokens[1].find((token) => token.content.trim() === "const")!;
    expect(keyword(dark.tokens).color).not.toBe(keyword(light.tokens).color);
    for (const token of dark.tokens.flat()) expect(token.fontStyle).toBeGreaterThanOrEqual(0);
  });

  test("an unknown theme colours like github-dark", async () => {
    expect(await tokenizeCode("let x = 2;", "js", "no-theme")).toEqual(await tokenizeCode("let x = 2;", "js", "github-dark"));
  });
});
