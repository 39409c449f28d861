#!/usr/bin/env node
// Makes the ingredient pictures once from the Noto Emoji set (Apache 2.0), as published in the
// npm package @iconify-json/noto, and writes our name index beside them.
//   node scripts/make-ingredient-pictures.mjs
// Needs npm, rsvg-convert (librsvg2-bin) and cwebp (webp). The package is fetched with
// `npm pack` into a temporary folder; nothing is installed. The output is committed.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const PACKAGE = "@iconify-json/noto@1.2.9";
const SIZE = 96; // pixels; the largest box a picture is drawn in is 88 points
const QUALITY = 78;

// Picture name, the Noto icon it is made from, and the names that lead to it (already in
// normalised form: lower case, no accents or apostrophes, words split by single spaces). The
// picture name with spaces for hyphens is always a key.
const PICTURES = [
  ["grapes", "grapes", ["grape", "red grapes", "green grapes", "raisins", "sultanas"]],
  ["melon", "melon", ["cantaloupe", "honeydew", "honeydew melon", "galia melon"]],
  ["watermelon", "watermelon", []],
  ["orange", "tangerine", ["oranges", "tangerine", "tangerines", "clementine", "clementines", "mandarin", "mandarins", "satsuma", "satsumas", "blood orange", "orange zest", "orange juice", "naranja", "orange fruit"]],
  ["lemon", "lemon", ["lemons", "lemon zest", "lemon juice", "meyer lemon", "zitrone", "limon"]],
  ["lime", "lime", ["limes", "lime zest", "lime juice", "key lime"]],
  ["banana", "banana", ["bananas", "plantain", "plantains"]],
  ["pineapple", "pineapple", ["pineapples", "ananas"]],
  ["mango", "mango", ["mangoes", "mangos"]],
  ["apple", "red-apple", ["apples", "red apple", "cooking apple", "bramley apple", "apfel", "pomme"]],
  ["green-apple", "green-apple", ["granny smith", "granny smith apple"]],
  ["pear", "pear", ["pears", "conference pear"]],
  ["peach", "peach", ["peaches", "nectarine", "nectarines", "apricot", "apricots"]],
  ["cherries", "cherries", ["cherry", "sour cherries", "morello cherries"]],
  ["strawberry", "strawberry", ["strawberries"]],
  ["blueberries", "blueberries", ["blueberry"]],
  ["kiwi", "kiwi-fruit", ["kiwis", "kiwi fruit", "kiwifruit"]],
  ["tomato", "tomato", ["tomatoes", "cherry tomatoes", "plum tomatoes", "vine tomatoes", "tomate", "tomates", "pomodoro", "pomodori", "番茄", "помидор"]],
  ["olives", "olive", ["olive", "black olives", "green olives", "kalamata olives"]],
  ["coconut", "coconut", ["desiccated coconut", "shredded coconut", "coconut flakes"]],
  ["avocado", "avocado", ["avocados", "aguacate"]],
  ["eggplant", "eggplant", ["aubergine", "aubergines", "eggplants", "brinjal"]],
  ["potato", "potato", ["potatoes", "new potatoes", "baby potatoes", "floury potatoes", "waxy potatoes", "russet potatoes", "maris piper potatoes", "kartoffel", "kartoffeln", "patata", "patatas", "pomme de terre"]],
  ["carrot", "carrot", ["carrots", "baby carrots", "karotte", "zanahoria"]],
  ["corn", "ear-of-corn", ["sweetcorn", "sweet corn", "corn on the cob", "corn cob", "maize"]],
  ["chili", "hot-pepper", ["chilies", "chilis", "chili pepper", "red chili", "green chili", "bird eye chili", "jalapeno", "jalapenos", "habanero", "serrano pepper", "cayenne pepper", "chile", "chiles"]],
  ["bell-pepper", "bell-pepper", ["bell peppers", "red pepper", "green pepper", "yellow pepper", "red bell pepper", "capsicum", "sweet pepper", "paprika pepper"]],
  ["cucumber", "cucumber", ["cucumbers", "gherkin", "gherkins"]],
  ["leafy-greens", "leafy-green", ["bok choy", "bok choi", "pak choi", "pak choy", "spinach", "baby spinach", "kale", "cavolo nero", "chard", "swiss chard", "cabbage", "savoy cabbage", "greens", "collard greens"]],
  ["broccoli", "broccoli", ["tenderstem broccoli", "broccolini", "calabrese"]],
  ["garlic", "garlic", ["garlic clove", "garlic bulb", "ajo", "knoblauch", "ail"]],
  ["onion", "onion", ["onions", "red onion", "white onion", "yellow onion", "brown onion", "shallot", "shallots", "cebolla", "zwiebel", "oignon"]],
  ["mushroom", "mushroom", ["mushrooms", "button mushrooms", "chestnut mushrooms", "shiitake", "shiitake mushrooms", "champignons"]],
  ["brown-mushroom", "brown-mushroom", ["portobello", "portobello mushrooms", "chanterelles", "porcini"]],
  ["peanuts", "peanuts", ["peanut", "roasted peanuts", "salted peanuts", "groundnuts"]],
  ["beans", "beans", ["kidney beans", "black beans", "pinto beans", "cannellini beans", "butter beans", "haricot beans", "baked beans", "borlotti beans"]],
  ["chestnut", "chestnut", ["chestnuts"]],
  ["ginger", "ginger-root", ["fresh ginger", "ginger root", "root ginger"]],
  ["peas", "pea-pod", ["pea", "garden peas", "frozen peas", "petits pois", "sugar snap peas", "mangetout", "snow peas", "edamame"]],
  ["sweet-potato", "roasted-sweet-potato", ["sweet potatoes", "yam", "yams"]],
  ["herbs", "herb", ["herb", "fresh herbs", "mixed herbs", "basil", "parsley", "flat leaf parsley", "coriander", "cilantro", "thyme", "rosemary", "oregano", "mint", "dill", "sage", "chives", "tarragon", "bay", "bay leaf"]],
  ["bread", "bread", ["loaf", "white bread", "brown bread", "sourdough", "sourdough bread", "toast", "breadcrumbs", "brot", "pain"]],
  ["croissant", "croissant", ["croissants"]],
  ["baguette", "baguette-bread", ["baguettes", "french bread", "ciabatta"]],
  ["flatbread", "flatbread", ["flatbreads", "naan", "tortilla", "tortillas", "wrap", "wraps", "chapati", "roti"]],
  ["pretzel", "pretzel", ["pretzels"]],
  ["bagel", "bagel", ["bagels"]],
  ["waffle", "waffle", ["waffles"]],
  ["cheese", "cheese-wedge", ["cheddar", "cheddar cheese", "parmesan", "parmigiano reggiano", "gruyere", "mozzarella", "feta", "goats cheese", "pecorino", "grated cheese", "kase", "queso", "fromage"]],
  ["meat", "meat-on-bone", ["lamb shank", "lamb shanks", "ribs", "spare ribs"]],
  ["roast", "meat-on-bone", ["joint"]],
  ["chicken-drumstick", "poultry-leg", ["chicken drumsticks", "drumstick", "drumsticks", "chicken leg", "chicken thigh", "chicken thighs", "chicken breast", "chicken breasts", "chicken wing", "chicken wings"]],
  ["beef", "cut-of-meat", ["steak", "steaks", "sirloin", "ribeye", "brisket", "minced beef", "beef mince", "ground beef", "stewing beef", "mince", "rindfleisch"]],
  ["bacon", "bacon", ["streaky bacon", "bacon rashers", "pancetta", "lardons"]],
  ["sausage", "hot-dog", ["sausages", "chorizo", "frankfurter", "frankfurters", "hot dog", "bratwurst"]],
  ["pita-bread", "stuffed-flatbread", ["pita", "pitta", "pitta bread", "pita breads"]],
  ["falafel", "falafel", ["falafels"]],
  ["egg", "egg", ["eggs", "egg yolk", "egg yolks", "egg white", "egg whites", "free range eggs", "large eggs", "eier", "huevo", "huevos", "oeuf", "oeufs", "鸡蛋", "яицо"]],
  ["salad-greens", "green-salad", ["salad", "lettuce", "rocket", "arugula", "mixed leaves", "salad leaves", "romaine", "little gem"]],
  ["butter", "butter", ["unsalted butter", "salted butter", "ghee", "mantequilla", "beurre"]],
  ["salt", "salt", ["sea salt", "flaky sea salt", "kosher salt", "table salt", "salz", "sal", "sel"]],
  ["rice", "cooked-rice", ["basmati rice", "jasmine rice", "long grain rice", "arborio rice", "risotto rice", "brown rice", "sushi rice", "arroz", "reis", "riz", "米饭"]],
  ["ramen-noodles", "steaming-bowl", ["ramen", "noodles", "egg noodles", "rice noodles", "udon", "udon noodles", "soba", "soba noodles"]],
  ["spaghetti", "spaghetti", ["pasta", "linguine", "tagliatelle", "fettuccine", "penne", "fusilli", "rigatoni", "macaroni", "dried pasta"]],
  ["shrimp", "shrimp", ["shrimps", "prawn", "prawns", "king prawns", "tiger prawns", "scampi"]],
  ["crab", "crab", ["crabmeat", "crab meat"]],
  ["lobster", "lobster", ["lobsters", "crayfish", "langoustine", "langoustines"]],
  ["squid", "squid", ["calamari", "squid rings", "cuttlefish"]],
  ["oyster", "oyster", ["oysters", "mussels", "clams", "scallops"]],
  ["fish", "fish", ["white fish", "cod", "salmon", "salmon fillet", "tuna", "haddock", "hake", "trout", "mackerel", "sea bass", "sardines", "anchovies", "pescado", "poisson"]],
  ["octopus", "octopus", ["baby octopus"]],
  ["chocolate", "chocolate-bar", ["dark chocolate", "milk chocolate", "white chocolate", "chocolate chips", "cocoa", "cocoa powder", "schokolade"]],
  ["honey", "honey-pot", ["runny honey", "clear honey", "honig", "miel"]],
  ["milk", "glass-of-milk", ["whole milk", "semi skimmed milk", "skimmed milk", "buttermilk", "cream", "double cream", "single cream", "heavy cream", "milch", "leche", "lait"]],
  ["matcha", "teacup-without-handle", ["matcha powder", "green tea", "tea"]],
  ["sake", "sake", ["mirin", "rice wine", "shaoxing wine"]],
  ["red-wine", "wine-glass", ["wine", "white wine", "dry white wine", "red wine vinegar", "sherry", "port"]],
  ["beer", "beer-mug", ["ale", "lager", "stout"]],
  ["pork", "pig", ["pork belly", "pork shoulder", "pork chops", "pork loin", "pork mince", "ham", "gammon"]],
  ["lamb", "ewe", ["lamb mince", "lamb chops", "leg of lamb", "lamb shoulder", "mutton"]],
  ["whole-chicken", "chicken", ["chicken", "roast chicken", "poussin", "huhn", "pollo", "poulet", "курица"]],
  ["turkey", "turkey", ["turkey breast", "turkey mince"]],
  ["duck", "duck", ["duck breast", "duck breasts", "duck legs"]],
  ["popcorn", "popcorn", ["popcorn kernels"]],
  ["ice", "ice", ["ice cubes", "crushed ice"]],
  ["coffee", "hot-beverage", ["espresso", "instant coffee", "coffee granules"]],
  ["sparkling-wine", "bottle-with-popping-cork", ["champagne", "prosecco", "cava"]],
  ["whisky", "tumbler-glass", ["whiskey", "bourbon", "rum", "brandy"]],
  ["canned-tomatoes", "canned-food", ["tinned tomatoes", "chopped tomatoes", "canned chopped tomatoes", "tomato passata", "passata"]],
  ["maple-syrup", "maple-leaf", ["maple"]],
  ["rice-crackers", "rice-cracker", ["senbei"]],
  ["dumplings", "dumpling", ["dumpling", "gyoza", "potstickers", "dumpling wrappers"]],
  ["cookies", "cookie", ["cookie", "biscuits", "digestive biscuits"]],
  ["jam", "jar", ["jar", "preserves", "marmalade"]],
  ["water", "droplet", ["cold water", "warm water", "boiling water", "hot water", "wasser", "agua", "eau"]],
  ["doughnuts", "doughnut", ["doughnut", "donut", "donuts"]],
  ["sushi", "sushi", ["maki", "nigiri"]],
  ["rice-ball", "rice-ball", ["onigiri"]],
  ["oats", "sheaf-of-rice", ["rolled oats", "porridge oats", "oatmeal"]],
];

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(root, "web/public/ingredient-pictures");

// The matcher's normalisation, so that every key is written the way names are looked up.
const VARIANTS = new Map([["chilli", "chili"], ["chillies", "chilies"], ["chillis", "chilis"], ["yoghurt", "yogurt"]]);
function normalised(name) {
  return name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .replace(/['’]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim()
    .split(" ")
    .map((word) => VARIANTS.get(word) ?? word)
    .join(" ");
}

function main() {
  const work = mkdtempSync(join(tmpdir(), "ingredient-pictures-"));
  try {
    execFileSync("npm", ["pack", PACKAGE, "--silent", "--pack-destination", work], { stdio: ["ignore", "ignore", "inherit"] });
    const tarball = readdirSync(work).find((name) => name.endsWith(".tgz"));
    execFileSync("tar", ["xzf", join(work, tarball), "-C", work]);
    const set = JSON.parse(readFileSync(join(work, "package/icons.json"), "utf8"));
    const info = JSON.parse(readFileSync(join(work, "package/info.json"), "utf8"));
    rmSync(out, { recursive: true, force: true });
    mkdirSync(out, { recursive: true });
    const index = {};
    for (const [picture, icon, keys] of PICTURES) {
      const found = set.icons[icon];
      if (!found) throw new Error(`The set has no icon ${icon}`);
      const width = found.width ?? set.width ?? 16;
      const height = found.height ?? set.height ?? 16;
      const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${SIZE}" height="${SIZE}">${found.body}</svg>`;
      const svgFile = join(work, `${picture}.svg`);
      const pngFile = join(work, `${picture}.png`);
      writeFileSync(svgFile, svg);
      execFileSync("rsvg-convert", ["-w", String(SIZE), "-h", String(SIZE), "-o", pngFile, svgFile]);
      execFileSync("cwebp", ["-quiet", "-q", String(QUALITY), "-alpha_q", "90", "-m", "6", pngFile, "-o", join(out, `${picture}.webp`)]);
      for (const key of [picture.replaceAll("-", " "), ...keys]) {
        if (normalised(key) !== key) throw new Error(`${key} is not in normalised form`);
        if (index[key] && index[key] !== picture) throw new Error(`${key} leads to both ${index[key]} and ${picture}`);
        index[key] = picture;
      }
    }
    const sorted = Object.fromEntries(Object.entries(index).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
    writeFileSync(join(out, "index.json"), `${JSON.stringify(sorted)}\n`);
    const licence = readFileSync("/usr/share/common-licenses/Apache-2.0", "utf8");
    writeFileSync(
      join(out, "LICENSE.txt"),
      `The pictures in this folder are converted from ${info.name} (${info.author.url}),\n` +
        `Copyright ${info.author.name}, licensed under the ${info.license.title} licence below,\n` +
        `as published in the npm package ${PACKAGE}. They were rasterised to ${SIZE} x ${SIZE} WebP;\n` +
        `index.json is our own.\n\n${licence}`,
    );
    console.log(`${PICTURES.length} pictures, ${Object.keys(sorted).length} names`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

main();
