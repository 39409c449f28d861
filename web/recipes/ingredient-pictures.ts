// Ingredient and timer names matched to ingredient pictures through the name index: names are
// normalised, tried whole, then with a trailing unit word dropped and from each word on.

/** Normalised name -> picture name. */
export type IngredientPictureIndex = ReadonlyMap<string, string>;

export const INGREDIENT_PICTURES_PATH = "/ingredient-pictures/";

export function ingredientPictureAddress(picture: string): string {
  return `${INGREDIENT_PICTURES_PATH}${picture}.webp`;
}

/** Emoji (without U+FE0F) -> ingredient name. */
export const EMOJI_INGREDIENTS: ReadonlyMap<string, string> = new Map([
  ["🍇", "grapes"], ["🍈", "melon"], ["🍉", "watermelon"], ["🍊", "orange"], ["🍋", "lemon"], ["🍋‍🟩", "lime"],
  ["🍌", "banana"], ["🍍", "pineapple"], ["🥭", "mango"], ["🍎", "apple"], ["🍏", "green apple"], ["🍐", "pear"],
  ["🍑", "peach"], ["🍒", "cherries"], ["🍓", "strawberry"], ["🫐", "blueberries"], ["🥝", "kiwi"], ["🍅", "tomato"],
  ["🫒", "olives"], ["🥥", "coconut"], ["🥑", "avocado"], ["🍆", "eggplant"], ["🥔", "potato"], ["🥕", "carrot"],
  ["🌽", "corn"], ["🌶", "chili"], ["🫑", "bell pepper"], ["🥒", "cucumber"], ["🥬", "bok choy"], ["🥦", "broccoli"],
  ["🧄", "garlic"], ["🧅", "onion"], ["🍄", "mushroom"], ["🍄‍🟫", "brown mushroom"], ["🥜", "peanuts"], ["🫘", "beans"],
  ["🌰", "chestnut"], ["🫚", "ginger"], ["🫛", "peas"], ["🍠", "sweet potato"], ["🌿", "herbs"], ["🍞", "bread"],
  ["🥐", "croissant"], ["🥖", "baguette"], ["🫓", "flatbread"], ["🥨", "pretzel"], ["🥯", "bagel"], ["🧇", "waffle"],
  ["🧀", "cheese"], ["🍖", "meat"], ["🍗", "chicken drumstick"], ["🥩", "beef"], ["🥓", "bacon"], ["🌭", "sausage"],
  ["🥙", "pita bread"], ["🧆", "falafel"], ["🥚", "egg"], ["🍳", "egg"], ["🥗", "salad greens"], ["🧈", "butter"],
  ["🧂", "salt"], ["🍙", "rice"], ["🍚", "rice"], ["🍜", "ramen noodles"], ["🍝", "spaghetti"], ["🍤", "shrimp"],
  ["🦀", "crab"], ["🦞", "lobster"], ["🦐", "shrimp"], ["🦑", "squid"], ["🦪", "oyster"], ["🐟", "fish"],
  ["🐙", "octopus"], ["🍫", "chocolate"], ["🍯", "honey"], ["🥛", "milk"], ["🍵", "matcha"], ["🍶", "sake"],
  ["🍷", "red wine"], ["🍺", "beer"], ["🐖", "pork"], ["🐄", "beef"], ["🐑", "lamb"], ["🐔", "chicken"],
  ["🦃", "turkey"], ["🦆", "duck"],
]);

const SPELLING_VARIANTS: ReadonlyMap<string, string> = new Map([
  ["chilli", "chili"],
  ["chillies", "chilies"],
  ["chillis", "chilis"],
  ["yoghurt", "yogurt"],
]);

export const TRAILING_UNIT_WORDS: ReadonlySet<string> = new Set([
  "clove", "cloves", "cubes", "fillet", "fillets", "florets", "kernels", "leaf", "leaves",
  "pieces", "pods", "sheet", "sheets", "slices", "sprig", "sprigs", "stalk", "stalks",
]);

const ACTION_NAMES: ReadonlySet<string> = new Set(["roast", "toast"]);

export function normaliseIngredientName(name: string): string {
  const plain = name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .replace(/['’]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
  if (!plain) return "";
  return plain
    .split(" ")
    .map((word) => SPELLING_VARIANTS.get(word) ?? word)
    .join(" ");
}

function lookUp(index: IngredientPictureIndex, key: string): string | undefined {
  const whole = index.get(key);
  if (whole !== undefined || !key.endsWith("s")) return whole;
  return index.get(key.slice(0, -1)) ?? index.get(key.slice(0, -2));
}

export function ingredientPicture(index: IngredientPictureIndex, ingredient: { name: string }): string | null {
  const normalised = normaliseIngredientName(ingredient.name);
  if (!normalised) return null;
  const words = normalised.split(" ");
  const short = TRAILING_UNIT_WORDS.has(words[words.length - 1]) ? words.slice(0, -1) : words;
  const whole = lookUp(index, normalised);
  if (whole !== undefined) return whole;
  for (let from = 0; from < short.length; from += 1) {
    const found = lookUp(index, short.slice(from).join(" "));
    if (found !== undefined) return found;
  }
  return null;
}

export function timerPicture(index: IngredientPictureIndex, timer: { name: string; emoji?: string }): string | null {
  if (!ACTION_NAMES.has(normaliseIngredientName(timer.name))) {
    const byName = ingredientPicture(index, timer);
    if (byName !== null) return byName;
  }
  if (!timer.emoji) return null;
  const ingredient = EMOJI_INGREDIENTS.get(timer.emoji.replace(/\uFE0F/g, ""));
  return ingredient === undefined ? null : ingredientPicture(index, { name: ingredient });
}
