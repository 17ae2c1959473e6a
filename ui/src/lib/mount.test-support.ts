// A React root in the test document for component tests; `unmount` removes it again.
import { act, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

export function mountForTest() {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  return {
    container,
    render: (element: ReactNode) =>
      act(async () => {
        root.render(element);
      }),
    unmount() {
      act(() => root.unmount());
      container.remove();
    },
  };
}

/** jsdom leaves the modal methods of a dialog out; opening and closing are all the modals use. */
export function allowModalDialogs(): void {
  HTMLDialogElement.prototype.showModal ??= function (this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close ??= function (this: HTMLDialogElement) {
    this.open = false;
  };
}
