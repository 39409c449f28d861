// Short ids: a random version-4 UUID written as one number in base 58, padded with "1" to
// 22 characters. The alphabet puts the lower-case letters before the capitals.

export const shortIdAlphabet = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
export const shortIdLength = 22;

export function shortIdFromUuid(uuid: string): string {
  let value = BigInt(`0x${uuid.replace(/-/g, "")}`);
  let digits = "";
  while (value > 0n) {
    digits = shortIdAlphabet[Number(value % 58n)] + digits;
    value /= 58n;
  }
  return digits.padStart(shortIdLength, shortIdAlphabet[0]);
}

export function shortId(): string {
  return shortIdFromUuid(crypto.randomUUID());
}
