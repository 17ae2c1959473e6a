// How console calls, script errors and unhandled rejections become a log message and a stack.

function isError(value: unknown): value is Error {
  return value instanceof Error;
}

/** One value as log text: an error's message, text as is, other values as JSON or plain text. */
export function valueText(value: unknown): string {
  if (isError(value)) return value.message || 'Error';
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return '';
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // A cycle or a BigInt: the plain text below.
  }
  return String(value);
}

/** The message of a console call: its arguments as text, the empty ones left out, joined by blanks. */
export function consoleMessage(args: readonly unknown[]): string {
  return args
    .map(valueText)
    .filter((part) => part !== '')
    .join(' ');
}

/** The stack of the first error among the arguments, or "". */
export function firstStack(args: readonly unknown[]): string {
  const error = args.find(isError);
  return error?.stack ?? '';
}

/** The message and stack of an unhandled promise rejection. */
export function rejectionRecord(reason: unknown): { message: string; stack: string } {
  if (isError(reason)) return { message: reason.message || 'Unhandled rejection', stack: reason.stack ?? '' };
  return { message: valueText(reason) || 'Unhandled rejection', stack: '' };
}
