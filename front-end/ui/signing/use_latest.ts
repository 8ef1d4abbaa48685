// A state value mirrored in a ref, for the pad's strokes and the placed marks.
import { useRef, useState } from "react";

/** A state value mirrored in a ref, so quick pointer events always build on the latest one. */
export function useLatest<T>(start: () => T): [T, () => T, (next: T) => void] {
  const [value, setValue] = useState(start);
  const ref = useRef(value);
  return [
    value,
    () => ref.current,
    (next: T) => {
      ref.current = next;
      setValue(next);
    },
  ];
}
