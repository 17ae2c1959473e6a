// Version numbers as the desk service and the program write them: pieces split at ".", "+" and
// "-", each read by its leading digits (none counts 0), missing pieces 0. So 1.10 > 1.9,
// 1.2 = 1.2.0 and 1.2.3-beta = 1.2.3.

function pieces(version: string): number[] {
  return version.split(/[.+-]/).map((piece) => {
    const digits = /^\d+/.exec(piece);
    return digits ? Number(digits[0]) : 0;
  });
}

// Negative when a is older than b, 0 when they are the same version, positive when a is newer.
export function compareVersions(a: string, b: string): number {
  const left = pieces(a);
  const right = pieces(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}
