<p className="headline">Hello<br />big world</p>
