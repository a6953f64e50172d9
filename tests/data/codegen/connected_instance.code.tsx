import { Banner } from "@acme/ui";

<Banner
  title={"Say \"hi\""}
  dismissible
/>
