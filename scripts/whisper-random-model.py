#!/usr/bin/env python3
"""Writes a small whisper.cpp model with random weights to the path given: it loads and runs,
and its text is nonsense. Convolution kernels are F16 (ftype 1), the vocabulary holds a lone
" " token, and there are 3 text layers (2 would read as a distilled model)."""
import random
import struct
import sys

N_VOCAB, AUDIO_CTX, STATE, HEADS, AUDIO_LAYERS, TEXT_CTX, TEXT_LAYERS, MELS, FTYPE = 51865, 1500, 64, 2, 1, 64, 3, 80, 1


def main(path: str) -> None:
    rng = random.Random(7)
    with open(path, "wb") as out:
        i32 = lambda v: out.write(struct.pack("<i", v))
        i32(0x67676D6C)
        for v in (N_VOCAB, AUDIO_CTX, STATE, HEADS, AUDIO_LAYERS, TEXT_CTX, STATE, HEADS, TEXT_LAYERS, MELS, FTYPE):
            i32(v)
        # Mel filters.
        i32(MELS)
        i32(201)
        out.write(struct.pack(f"<{MELS * 201}f", *([0.01] * (MELS * 201))))
        # Vocabulary: the text tokens up to the end-of-text token.
        i32(50257)
        for i in range(50257):
            word = (" " if i == 220 else chr(ord("a") + i) if i < 26 else f"w{i}").encode()
            i32(len(word))
            out.write(word)

        def tensor(name: str, ne: list, half: bool) -> None:
            i32(len(ne))
            i32(len(name))
            i32(1 if half else 0)
            count = 1
            for n in ne:
                i32(n)
                count *= n
            out.write(name.encode())
            values = [rng.uniform(-0.08, 0.08) for _ in range(count)]
            out.write(struct.pack(f"<{count}{'e' if half else 'f'}", *values))

        def block(p: str, cross: bool) -> None:
            tensor(p + "mlp_ln.weight", [STATE], False)
            tensor(p + "mlp_ln.bias", [STATE], False)
            tensor(p + "mlp.0.weight", [STATE, 4 * STATE], True)
            tensor(p + "mlp.0.bias", [4 * STATE], False)
            tensor(p + "mlp.2.weight", [4 * STATE, STATE], True)
            tensor(p + "mlp.2.bias", [STATE], False)
            for a in (["attn", "cross_attn"] if cross else ["attn"]):
                tensor(p + a + "_ln.weight", [STATE], False)
                tensor(p + a + "_ln.bias", [STATE], False)
                tensor(p + a + ".query.weight", [STATE, STATE], True)
                tensor(p + a + ".query.bias", [STATE], False)
                tensor(p + a + ".key.weight", [STATE, STATE], True)
                tensor(p + a + ".value.weight", [STATE, STATE], True)
                tensor(p + a + ".value.bias", [STATE], False)
                tensor(p + a + ".out.weight", [STATE, STATE], True)
                tensor(p + a + ".out.bias", [STATE], False)

        tensor("encoder.positional_embedding", [STATE, AUDIO_CTX], False)
        tensor("encoder.conv1.weight", [3, MELS, STATE], True)
        tensor("encoder.conv1.bias", [1, STATE], False)
        tensor("encoder.conv2.weight", [3, STATE, STATE], True)
        tensor("encoder.conv2.bias", [1, STATE], False)
        tensor("encoder.ln_post.weight", [STATE], False)
        tensor("encoder.ln_post.bias", [STATE], False)
        for i in range(AUDIO_LAYERS):
            block(f"encoder.blocks.{i}.", False)
        tensor("decoder.positional_embedding", [STATE, TEXT_CTX], False)
        tensor("decoder.token_embedding.weight", [STATE, N_VOCAB], True)
        tensor("decoder.ln.weight", [STATE], False)
        tensor("decoder.ln.bias", [STATE], False)
        for i in range(TEXT_LAYERS):
            block(f"decoder.blocks.{i}.", True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: whisper-random-model.py MODEL_PATH")
    main(sys.argv[1])
