import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { EMOJI_INGREDIENTS, ingredientPicture, normaliseIngredientName, timerPicture } from "./ingredient-pictures";

// A small index in the shape of the shipped one.
const fixture = new Map(
  Object.entries({
    "cod fillet": "cod",
    cod: "cod",
    basil: "basil",
    paprika: "paprika",
    tomatoes: "tomato",
    tomato: "tomato",
    mango: "mango",
    "creme fraiche": "creme-fraiche",
    jalapeno: "jalapeno",
    "greek yogurt": "greek-yogurt",
    chicken: "whole-chicken",
    roast: "roast",
    pasta: "pasta",
  }),
);

describe("ingredient names", () => {
  test.each([
    ["cod fillets", "cod"],
    ["fresh basil leaves", "basil"],
    ["smoked paprika", "paprika"],
    ["ripe tomatoes", "tomato"],
    ["mangoes", "mango"],
    ["Crème fraîche", "creme-fraiche"],
    ["Jalapeños", "jalapeno"],
    ["Greek yoghurt", "greek-yogurt"],
    ["roast", "roast"],
    ["lemon zest", null],
    ["", null],
  ])("%s -> %s", (name, picture) => {
    expect(ingredientPicture(fixture, { name })).toBe(picture);
  });

  test.each([
    ["Crème  fraîche!", "creme fraiche"],
    ["Cook’s   CHILLI-flakes", "cooks chili flakes"],
    ["Jalapeños", "jalapenos"],
    ["  ", ""],
  ])("%s normalises to %s", (name, normalised) => {
    expect(normaliseIngredientName(name)).toBe(normalised);
  });
});

describe("timer names", () => {
  test.each([
    [{ name: "Roast", emoji: "🐔" }, "whole-chicken"],
    [{ name: "Roast" }, null],
    [{ name: "Toast", emoji: "🍅" }, "tomato"],
    [{ name: "Boil pasta", emoji: "🍝" }, "pasta"],
    [{ name: "Rest", emoji: "🐔\uFE0F" }, "whole-chicken"],
    [{ name: "Rest", emoji: "🚀" }, null],
    [{ name: "Rest" }, null],
  ])("%j -> %s", (timer, picture) => {
    expect(timerPicture(fixture, timer)).toBe(picture);
  });

  test("the emoji index holds 86 emoji, none with the variation selector", () => {
    expect(EMOJI_INGREDIENTS.size).toBe(86);
    for (const emoji of EMOJI_INGREDIENTS.keys()) expect(emoji).not.toContain("\uFE0F");
  });
});

describe("the shipped pictures", () => {
  const folder = join(import.meta.dirname, "../public/ingredient-pictures");
  const index = new Map(Object.entries(JSON.parse(readFileSync(join(folder, "index.json"), "utf8")) as Record<string, string>));
  const pictures = readdirSync(folder)
    .filter((name) => name.endsWith(".webp"))
    .map((name) => name.slice(0, -".webp".length));

  test("every key is in normalised form and every picture it names exists", () => {
    for (const [key, picture] of index) {
      expect(normaliseIngredientName(key), key).toBe(key);
      expect(key).not.toContain("\uFE0F");
      expect(existsSync(join(folder, `${picture}.webp`)), picture).toBe(true);
    }
  });

  test("every picture has its name with spaces as a key, and picture names are hyphenated words", () => {
    for (const picture of pictures) {
      expect(picture).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      expect(index.get(picture.replaceAll("-", " ")), picture).toBe(picture);
    }
  });

  test("every ingredient of the emoji index has a picture", () => {
    for (const [emoji, name] of EMOJI_INGREDIENTS) expect(timerPicture(index, { name: "Wait", emoji }), `${emoji} ${name}`).not.toBeNull();
  });

  // The cases the matcher is known by, looked up in the shipped index.
  test.each([
    ["cod fillets", "cod"],
    ["fresh basil leaves", "basil"],
    ["smoked paprika", "paprika"],
    ["ripe tomatoes", "tomato"],
    ["mangoes", "mango"],
    ["Crème fraîche", "creme-fraiche"],
    ["Jalapeños", "jalapeno"],
    ["Greek yoghurt", "greek-yogurt"],
    ["roast", "roast"],
    ["courgettes", "zucchini"],
    ["aubergine", "eggplant"],
    ["spring onions", "green-onion"],
    ["scallions", "green-onion"],
    ["double cream", "heavy-cream"],
    ["caster sugar", "sugar"],
    ["plain flour", "flour"],
    ["garbanzo beans", "chickpeas"],
    ["all purpose seasoning", "cajun-seasoning"],
    ["anchovies", "preserved-anchovies"],
    ["00 flour", "00-flour"],
    ["A1 steak sauce", "a1-steak-sauce"],
    ["an unheard-of thing", null],
  ])("%s -> %s", (name, picture) => {
    expect(ingredientPicture(index, { name })).toBe(picture);
  });

  test.each([
    [{ name: "Roast", emoji: "🐔" }, "whole-chicken"],
    [{ name: "Roast" }, null],
    [{ name: "Boil pasta", emoji: "🍝" }, "pasta"],
    [{ name: "Rest", emoji: "🍝" }, "spaghetti"],
  ])("timer %j -> %s", (timer, picture) => {
    expect(timerPicture(index, timer)).toBe(picture);
  });

  test.each([
    ["2 garlic cloves", "garlic"],
    ["red onions", "onion"],
    ["chicken thighs", "chicken-drumstick"],
    ["boneless skinless chicken breasts", "chicken-drumstick"],
    ["fresh flat-leaf parsley", "parsley"],
    ["extra virgin olive oil", "olive-oil"],
    ["unsalted butter", "butter"],
    ["free-range eggs", "egg"],
    ["cherry tomatoes", "tomato"],
    ["salmon fillets", "salmon"],
    ["1 tbsp ground cumin", "cumin"],
    ["lemon rind", "lemon"],
    ["self-raising flour", "flour"],
    ["tinned chopped tomatoes", "canned-tomatoes"],
    ["chilli flakes", "chili-flakes"],
    ["fresh coriander", "coriander"],
    ["light brown sugar", "brown-sugar"],
  ])("common ingredient %s -> %s", (name, picture) => {
    expect(ingredientPicture(index, { name })).toBe(picture);
  });

  test.each([
    ["Zwiebeln", "onion"],
    ["Frühlingszwiebeln", "green-onion"],
    ["Knoblauchzehen", "garlic"],
    ["Schlagsahne", "heavy-cream"],
    ["Weizenmehl", "flour"],
    ["pommes de terre", "potato"],
    ["huile d’olive", "olive-oil"],
    ["pâte feuilletée", "croissant"],
    ["crème fraîche épaisse", "creme-fraiche"],
    ["cebolla", "onion"],
    ["pimentón ahumado", "paprika"],
    ["harina de trigo", "flour"],
    ["pomodori pelati", "canned-tomatoes"],
    ["aglio", "garlic"],
    ["uien", "onion"],
    ["牛奶", "milk"],
    ["玉ねぎ", "onion"],
    ["마늘", "garlic"],
    ["картофель", "potato"],
    ["ντομάτα", "tomato"],
    ["بصل", "onion"],
    ["टमाटर", "tomato"],
  ])("name in another language %s -> %s", (name, picture) => {
    expect(ingredientPicture(index, { name })).toBe(picture);
  });
});
