import { useEffect, useRef, type ReactNode } from 'react';

// The fields a player types into; the cursor goes to the first of them when a dialog opens.
const TEXT_FIELD = ['input', 'textarea']
  .map(
    (tag) =>
      `${tag}:not([type=hidden]):not([type=file]):not([type=checkbox]):not([type=radio]):not([readonly]):not([disabled])`,
  )
  .join(', ');

// A native modal dialog: top layer, the page behind it inert, Escape closes it. Every way of
// closing it goes through onClose. With onSubmit its content is a form: Enter in a one-line
// field presses its submit button (unless that is disabled).
export function Modal({
  open,
  title,
  onClose,
  onSubmit,
  children,
  width = 'w-[26rem]',
  closeOnBackdrop = false,
}: {
  open: boolean;
  title: string;
  onClose: () => void;
  onSubmit?: () => void;
  children: ReactNode;
  width?: string;
  /** A press outside the dialog's box closes it too. */
  closeOnBackdrop?: boolean;
}) {
  const ref = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (open && !dialog.open) {
      dialog.showModal();
      // The first field takes the cursor; without one the dialog itself takes the focus, so no
      // button shows a focus ring before it is used.
      (dialog.querySelector<HTMLElement>(TEXT_FIELD) ?? dialog).focus();
    }
    if (!open && dialog.open) dialog.close();
  }, [open]);
  return (
    <dialog
      ref={ref}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onClick={(event) => {
        if (!closeOnBackdrop || event.target !== event.currentTarget) return;
        const box = event.currentTarget.getBoundingClientRect();
        const inside =
          event.clientX >= box.left &&
          event.clientX <= box.right &&
          event.clientY >= box.top &&
          event.clientY <= box.bottom;
        if (!inside) onClose();
      }}
      aria-label={title}
      tabIndex={-1}
      className={`m-auto outline-none ${width} max-w-[calc(100vw-4rem)] rounded-2xl border border-line bg-raised p-6 text-ink shadow-2xl`}
    >
      {open && (
        <>
          <h2 className="text-base font-semibold">{title}</h2>
          {onSubmit ? (
            <form
              onSubmit={(event) => {
                event.preventDefault();
                onSubmit();
              }}
            >
              {children}
            </form>
          ) : (
            children
          )}
        </>
      )}
    </dialog>
  );
}
